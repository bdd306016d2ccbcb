// The tools' folder leads the loader's library search as exactly one entry,
// or not at all: the same table runs on every host.
#include "os/library_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
  const char* dir;
  const char* inherited;
  std::optional<std::string> value;
};

TEST(LibrarySearch, TheFolderIsOneEntryBeforeTheInheritedOnes) {
  const Case cases[] = {
      {"/home/u/Downloads/velmorix_uninst_tmp", "", "/home/u/Downloads/velmorix_uninst_tmp"},
      {"/home/u/velmorix_uninst_tmp", "/opt/lib:/usr/local/lib",
       "/home/u/velmorix_uninst_tmp:/opt/lib:/usr/local/lib"},
      {"/media/u/Флешка 8 ГБ/velmorix_uninst_tmp", "", "/media/u/Флешка 8 ГБ/velmorix_uninst_tmp"},
      // The loader would read these as other folders, partly relative ones.
      {"/home/u/12:30/velmorix_uninst_tmp", "", std::nullopt},
      {"/home/u/a;b/velmorix_uninst_tmp", "/opt/lib", std::nullopt},
      {"/home/u/$LIB/velmorix_uninst_tmp", "", std::nullopt},
      {"/home/u/${ORIGIN}/velmorix_uninst_tmp", "", std::nullopt},
      {"velmorix_uninst_tmp", "", std::nullopt},
      {"", "/opt/lib", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::librarySearchPath(c.dir, c.inherited), c.value)
        << "folder \"" << c.dir << "\", inherited \"" << c.inherited << "\"";
  }
}

}  // namespace
