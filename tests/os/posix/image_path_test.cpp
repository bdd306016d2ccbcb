// The loader's record of the running image, as macOS gives it (possibly a
// symbolic link, possibly relative), resolved to the file itself as Linux's
// /proc/self/exe is: the checksum, the workspace and the self-update then
// all meet that one file.
#include "os/posix/image_path.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "os/files.h"

namespace {

// A fresh folder, named as the system resolves it, removed at the end.
class Folder {
 public:
  Folder() {
    std::string pattern = ::testing::TempDir() + "vmx-image-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    char* real = realpath(pattern.c_str(), nullptr);
    if (real == nullptr) return;
    path_ = real;
    free(real);
  }
  ~Folder() {
    if (!path_.empty()) os::removeDirectoryTree(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(ImagePath, TheRecordIsResolvedToTheFileItself) {
  Folder f;
  ASSERT_FALSE(f.path().empty());
  const std::string dir = f.path();
  const std::string program = dir + "/Downloads/vmx-uninstaller-mac";
  ASSERT_TRUE(os::makeDirectory(dir + "/Downloads", 0700));
  ASSERT_TRUE(os::makeDirectory(dir + "/bin", 0700));
  ASSERT_TRUE(os::File::createExclusive(program, 0700).isOpen());
  // A link in PATH, a relative link, a chain, and a linked folder.
  ASSERT_EQ(symlink(program.c_str(), (dir + "/bin/vmx").c_str()), 0);
  ASSERT_EQ(symlink("../Downloads/vmx-uninstaller-mac", (dir + "/bin/relative").c_str()), 0);
  ASSERT_EQ(symlink("vmx", (dir + "/bin/chain").c_str()), 0);
  ASSERT_EQ(symlink("Downloads", (dir + "/Загрузки").c_str()), 0);

  struct Case {
    std::string recorded;
    std::string cwd;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {program, "", program},
      {"Downloads/vmx-uninstaller-mac", dir, program},
      {"./vmx-uninstaller-mac", dir + "/Downloads", program},
      {dir + "/bin/vmx", "", program},
      {"bin/vmx", dir, program},
      {dir + "/bin/relative", "", program},
      {dir + "/bin/chain", "", program},
      {dir + "/Загрузки/vmx-uninstaller-mac", "", program},
      {dir + "/bin/../Downloads/vmx-uninstaller-mac", "", program},
      // The file is gone, or the record cannot be made absolute.
      {dir + "/Downloads/missing", "", std::nullopt},
      {"vmx-uninstaller-mac", "", std::nullopt},
      {"", dir, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::resolvedImagePath(c.recorded, c.cwd), c.file)
        << "\"" << c.recorded << "\" in \"" << c.cwd << "\"";
  }
}

}  // namespace
