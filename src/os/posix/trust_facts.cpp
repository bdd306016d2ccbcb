#include "os/posix/trust_facts.h"

#include <unistd.h>

#include "os/self_path.h"

namespace os {

Account currentAccount() {
  return {std::to_string(geteuid()), {}};
}

EntryFacts entryFacts(const struct stat& st) {
  EntryFacts e;
  e.directory = S_ISDIR(st.st_mode);
  e.link = S_ISLNK(st.st_mode);
  e.owner = std::to_string(st.st_uid);
  e.mode = static_cast<unsigned>(st.st_mode & 07777);
  return e;
}

ProgramFacts programFacts() {
  ProgramFacts program;
  const auto exe = selfExecutablePath();
  if (!exe) return program;
  struct stat st;
  if (stat(exe->c_str(), &st) == 0) program.file = entryFacts(st);
  const size_t slash = exe->rfind('/');
  if (slash == std::string::npos) return program;
  const std::string folder = slash == 0 ? std::string("/") : exe->substr(0, slash);
  if (stat(folder.c_str(), &st) != 0) return program;
  program.folder = entryFacts(st);
  program.volume = volumeAt(folder);
  return program;
}

}  // namespace os
