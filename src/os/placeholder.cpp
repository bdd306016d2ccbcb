// Keeps the library non-empty while its platform folder is filled.
