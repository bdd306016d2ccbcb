// A started tool finds its libraries in its own folder: the loader reads
// that folder as one entry at the head of LD_LIBRARY_PATH, or the tool is
// not started at all.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "os/process.h"

namespace {

// LD_LIBRARY_PATH as the test found it, back when it ends.
class InheritedLibraryPath {
 public:
  explicit InheritedLibraryPath(const char* value) {
    if (const char* old = getenv("LD_LIBRARY_PATH")) old_ = old;
    setenv("LD_LIBRARY_PATH", value, 1);
  }
  ~InheritedLibraryPath() {
    if (old_) {
      setenv("LD_LIBRARY_PATH", old_->c_str(), 1);
    } else {
      unsetenv("LD_LIBRARY_PATH");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(LibraryPath, TheToolsFolderLeadsAsOneEntryOrTheToolIsNotStarted) {
  struct Case {
    const char* folder;
    bool started;
  };
  const Case cases[] = {
      {"/home/u/Downloads/velmorix_uninst_tmp", true},
      // Read by the loader as "/home/u/12", "30/velmorix_uninst_tmp" (relative
      // to the working folder) and so on.
      {"/home/u/12:30/velmorix_uninst_tmp", false},
      {"/home/u/a;b/velmorix_uninst_tmp", false},
      {"/home/u/$LIB/velmorix_uninst_tmp", false},
  };
  InheritedLibraryPath inherited("/opt/inherited");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const os::ProcessOutcome out =
        os::runAndCollect("/bin/sh", {"-c", "printf %s \"$LD_LIBRARY_PATH\""}, c.folder);
    EXPECT_EQ(out.started, c.started) << out.output;
    if (c.started) {
      EXPECT_EQ(out.output, std::string(c.folder) + ":/opt/inherited");
    } else {
      EXPECT_NE(out.error.find("LD_LIBRARY_PATH"), std::string::npos) << out.error;
    }
  }
}

}  // namespace
