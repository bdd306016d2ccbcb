// Files on Windows: UTF-8 paths with Cyrillic letters and blanks reach the
// system intact, and the workspace rules hold against reparse points.
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "os/files.h"
#include "os/secure_random.h"
#include "os/windows/owned_tree.h"
#include "os/windows/wide.h"
#include "windows_support.h"

namespace {

using os::win::FolderCheck;

TEST(WindowsFiles, CyrillicAndBlanksAcrossTheFileCalls) {
  vmxtest::UserFolder folder;
  const std::string dir = folder / "velmorix_uninst_tmp";
  ASSERT_TRUE(os::makeDirectory(dir, 0755));
  EXPECT_FALSE(os::makeDirectory(dir, 0755));
  EXPECT_TRUE(os::pathExists(dir));

  const std::string file = dir + "/ключ тест.k5";  // mixed separators, as the workspace path has
  {
    os::File f = os::File::createTruncate(file, 0600);
    ASSERT_TRUE(f.isOpen());
    EXPECT_TRUE(f.writeAll("первые байты", strlen("первые байты")));
    EXPECT_TRUE(f.sync());
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(vmxtest::readFile(file), "первые байты");
  EXPECT_EQ(os::readWholeFile(file), "первые байты");
  EXPECT_EQ(os::fileSize(file), strlen("первые байты"));

  // Created again: truncated.
  {
    os::File f = os::File::createTruncate(file, 0600);
    ASSERT_TRUE(f.writeAll("x", 1));
  }
  EXPECT_EQ(os::readWholeFile(file), "x");

  const std::string moved = folder / "перенесён.bak";
  ASSERT_TRUE(vmxtest::writeFile(moved, "old"));
  EXPECT_TRUE(os::moveFile(file, moved));  // over an existing file
  EXPECT_FALSE(os::pathExists(file));
  EXPECT_EQ(vmxtest::readFile(moved), "x");

  const std::string data(300000, 'z');
  EXPECT_TRUE(os::replaceFileContents(moved, data));
  EXPECT_EQ(vmxtest::readFile(moved), data);
  EXPECT_TRUE(os::replaceFileContents(folder / "новый", std::string("new")));
  EXPECT_EQ(vmxtest::readFile(folder / "новый"), "new");

  EXPECT_TRUE(os::removeFile(moved));
  EXPECT_FALSE(os::pathExists(moved));
  EXPECT_FALSE(os::fileSize(moved));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(os::readWholeFile(moved));
}

TEST(WindowsFiles, SecureRandomFillsTheBuffer) {
  std::string a(1024, '\0'), b(1024, '\0');
  ASSERT_TRUE(os::secureRandomBytes(a.data(), a.size()));
  ASSERT_TRUE(os::secureRandomBytes(b.data(), b.size()));
  EXPECT_NE(a, b);
  EXPECT_NE(a, std::string(1024, '\0'));
}

// Reparse points made the ways an attacker would: a directory symbolic
// link, a file symbolic link and a junction. Nothing when the system here
// cannot make that kind.
bool makeSymlink(const std::string& link, const std::string& target, bool directory) {
  DWORD flags =
      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  return CreateSymbolicLinkW(os::win::widen(link).c_str(), os::win::widen(target).c_str(), flags);
}

bool makeJunction(const std::string& link, const std::string& target) {
  if (!CreateDirectoryW(os::win::widen(link).c_str(), nullptr)) return false;
  HANDLE h = CreateFileW(os::win::widen(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring substitute = L"\\??\\" + os::win::widen(target);
  std::wstring print = os::win::widen(target);
  // The mount point layout of REPARSE_DATA_BUFFER.
  std::vector<unsigned char> buf(8 + 8 + (substitute.size() + print.size() + 2) * 2);
  auto put16 = [&](size_t at, size_t v) {
    buf[at] = static_cast<unsigned char>(v & 0xff);
    buf[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(buf.data(), &tag, 4);
  put16(4, buf.size() - 8);
  put16(8, 0);
  put16(10, substitute.size() * 2);
  put16(12, (substitute.size() + 1) * 2);
  put16(14, print.size() * 2);
  memcpy(&buf[16], substitute.c_str(), (substitute.size() + 1) * 2);
  memcpy(&buf[16 + (substitute.size() + 1) * 2], print.c_str(), (print.size() + 1) * 2);
  DWORD done = 0;
  BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()),
                            nullptr, 0, &done, nullptr);
  CloseHandle(h);
  if (!ok) RemoveDirectoryW(os::win::widen(link).c_str());
  return ok;
}

bool isReparsePoint(const std::string& path) {
  DWORD a = GetFileAttributesW(os::win::widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

class WindowsWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    outside = folder / "victim";
    ASSERT_TRUE(CreateDirectoryW(os::win::widen(outside).c_str(), nullptr));
    ASSERT_TRUE(vmxtest::writeFile(outside + "\\profile.txt", "the user's own file"));
    ws = folder / "velmorix_uninst_tmp";
  }
  // The planted kinds this system can make, by name.
  std::vector<std::string> plantFolderLinks() {
    std::vector<std::string> made;
    if (makeJunction(ws + "_junction", outside)) made.push_back(ws + "_junction");
    if (makeSymlink(ws + "_symlink", outside, true)) made.push_back(ws + "_symlink");
    return made;
  }

  vmxtest::UserFolder folder;
  std::string outside;
  std::string ws;
};

// The accounts a folder's ACL grants anything to, as SID strings.
std::vector<std::string> grantedTo(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::vector<std::string> sids;
  if (GetNamedSecurityInfoW(os::win::widen(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return {"?"};
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) ||
        ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    wchar_t* sid = nullptr;
    ConvertSidToStringSidW(&ace->SidStart, &sid);
    sids.push_back(os::win::narrow(sid));
    LocalFree(sid);
  }
  LocalFree(sd);
  return sids;
}

std::string currentUserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  unsigned char buf[256];
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, buf, sizeof buf, &size);
  CloseHandle(token);
  wchar_t* sid = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, &sid);
  std::string s = os::win::narrow(sid);
  LocalFree(sid);
  return s;
}

TEST_F(WindowsWorkspace, OwnerOnlyFolderGrantsNobodyElse) {
  EXPECT_EQ(os::win::checkOwnFolder(ws), FolderCheck::missing);
  ASSERT_TRUE(os::preparePrivateDirectory(ws + "/"));
  EXPECT_EQ(os::win::checkOwnFolder(ws + "/"), FolderCheck::ok);
  EXPECT_FALSE(os::win::makeOwnerOnlyDirectory(ws));  // never over what is there
  ASSERT_TRUE(vmxtest::writeFile(ws + "\\adb.exe", "kept"));
  EXPECT_TRUE(os::preparePrivateDirectory(ws + "/"));  // reused, the user's entries kept
  EXPECT_EQ(vmxtest::readFile(ws + "\\adb.exe"), "kept");

  // Only the user (and the system itself, which Wine always lists) is
  // granted anything; a folder made the ordinary way grants others too.
  const std::string me = currentUserSid();
  auto allowedOnly = [&](const std::string& path) {
    for (const auto& sid : grantedTo(path)) {
      if (sid != me && sid != "S-1-5-18") return false;
    }
    return true;
  };
  EXPECT_TRUE(allowedOnly(ws));
  ASSERT_TRUE(os::makeDirectory(ws + "_shared", 0755));
  EXPECT_FALSE(allowedOnly(ws + "_shared"));
  // An existing folder of the user's that was open to others is mended.
  ASSERT_TRUE(os::preparePrivateDirectory(ws + "_shared"));
  EXPECT_TRUE(allowedOnly(ws + "_shared"));

  ASSERT_TRUE(vmxtest::writeFile(folder / "a file", "x"));
  EXPECT_EQ(os::win::checkOwnFolder(folder / "a file"), FolderCheck::notAFolder);
  EXPECT_FALSE(os::preparePrivateDirectory(folder / "a file"));
  EXPECT_FALSE(os::removeDirectoryTree(folder / "a file"));
  EXPECT_FALSE(os::removeEntryIfPresent(ws));  // a real folder is no entry
}

TEST_F(WindowsWorkspace, PlantedReparsePointsAreRefusedAndNeverFollowed) {
  auto links = plantFolderLinks();
  // Wine makes a symbolic link as a Unix one, which it then shows as the
  // folder it leads to, and makes no junctions at all.
  if (links.empty() || !isReparsePoint(links.front()))
    GTEST_SKIP() << "this system shows no reparse points";
  for (const auto& link : links) {
    SCOPED_TRACE(link);
    ASSERT_TRUE(isReparsePoint(link));
    EXPECT_EQ(os::win::checkOwnFolder(link), FolderCheck::notAFolder);
    EXPECT_EQ(os::win::checkOwnFolder(link + "\\"), FolderCheck::notAFolder);
    // Neither made private nor removed as a tree; the user's files stay.
    EXPECT_FALSE(os::preparePrivateDirectory(link + "/"));
    EXPECT_FALSE(os::removeDirectoryTree(link + "/"));
    EXPECT_EQ(vmxtest::readFile(outside + "\\profile.txt"), "the user's own file");
    EXPECT_TRUE(os::removeEntryIfPresent(link));
    EXPECT_FALSE(os::pathExists(link));
  }
}

TEST_F(WindowsWorkspace, RemovalUnlinksReparsePointsInside) {
  ASSERT_TRUE(os::makeDirectory(ws, 0700));
  ASSERT_TRUE(vmxtest::writeFile(ws + "\\adb.exe", "tool"));
  ASSERT_TRUE(os::makeDirectory(ws + "\\sub", 0755));
  ASSERT_TRUE(vmxtest::writeFile(ws + "\\sub\\deep", "deep"));
  SetFileAttributesW(os::win::widen(ws + "\\sub\\deep").c_str(), FILE_ATTRIBUTE_READONLY);
  bool junction = makeJunction(ws + "\\sub\\j", outside);
  bool dirLink = makeSymlink(ws + "\\d", outside, true);
  bool fileLink = makeSymlink(ws + "\\f", outside + "\\profile.txt", false);
  EXPECT_TRUE(os::removeDirectoryTree(ws + "/"));
  EXPECT_FALSE(os::pathExists(ws));
  EXPECT_TRUE(os::removeDirectoryTree(ws + "/"));  // nothing there: removed
  EXPECT_EQ(vmxtest::readFile(outside + "\\profile.txt"), "the user's own file");
  if (!junction && !dirLink && !fileLink) GTEST_SKIP() << "no reparse points could be planted";
}

TEST_F(WindowsWorkspace, MembersAreCreatedFreshOverWhateverWasThere) {
  ASSERT_TRUE(os::makeDirectory(ws, 0700));
  const std::string target = outside + "\\profile.txt";
  struct Plant {
    const char* what;
    std::function<bool(const std::string&)> make;
  };
  const Plant plants[] = {
      {"nothing", [](const std::string&) { return true; }},
      {"an old file", [](const std::string& p) { return vmxtest::writeFile(p, "old adb"); }},
      {"a read-only file",
       [](const std::string& p) {
         return vmxtest::writeFile(p, "old") &&
                SetFileAttributesW(os::win::widen(p).c_str(), FILE_ATTRIBUTE_READONLY);
       }},
      {"a file link to the user's file",
       [&](const std::string& p) { return makeSymlink(p, target, false); }},
      {"a dangling file link",
       [&](const std::string& p) { return makeSymlink(p, outside + "\\nothing", false); }},
      {"a junction", [&](const std::string& p) { return makeJunction(p, outside); }},
  };
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.what);
    const std::string member = ws + "\\adb.exe";
    if (!plant.make(member)) {
      std::printf("note: cannot plant %s here\n", plant.what);
      continue;
    }
    {
      ASSERT_TRUE(os::removeEntryIfPresent(member));
      os::File f = os::File::createExclusive(member, 0700);
      ASSERT_TRUE(f.isOpen());
      EXPECT_TRUE(f.writeAll("new tool", 8));
      // Read back through the handle that wrote it.
      ASSERT_TRUE(f.rewind());
      EXPECT_EQ(f.readRest(), "new tool");
      // The name is taken now: a second exclusive creation fails.
      EXPECT_FALSE(os::File::createExclusive(member, 0700).isOpen());
    }
    EXPECT_FALSE(isReparsePoint(member));
    EXPECT_EQ(vmxtest::readFile(member), "new tool");
    EXPECT_EQ(vmxtest::readFile(target), "the user's own file");
    EXPECT_FALSE(os::pathExists(outside + "\\nothing"));
    ASSERT_TRUE(os::removeFile(member));
  }
}

TEST_F(WindowsWorkspace, AFolderOfAnotherAccountIsNotReused) {
  ASSERT_TRUE(CreateDirectoryW(os::win::widen(ws).c_str(), nullptr));
  ASSERT_EQ(os::win::checkOwnFolder(ws), FolderCheck::ok);
  // Handing the folder to another account needs a privilege an ordinary
  // user lacks on Windows.
  PSID users = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-32-545", &users));
  DWORD rc = SetNamedSecurityInfoW(const_cast<wchar_t*>(os::win::widen(ws).c_str()), SE_FILE_OBJECT,
                                   OWNER_SECURITY_INFORMATION, users, nullptr, nullptr, nullptr);
  LocalFree(users);
  if (rc != ERROR_SUCCESS) GTEST_SKIP() << "cannot give a folder away here (" << rc << ")";
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  GetNamedSecurityInfoW(os::win::widen(ws).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                        &owner, nullptr, nullptr, nullptr, &sd);
  wchar_t* text = nullptr;
  ConvertSidToStringSidW(owner, &text);
  std::wstring ownerText = text ? text : L"";
  LocalFree(text);
  LocalFree(sd);
  // Wine takes the owner from the Unix file and keeps no other.
  if (ownerText != L"S-1-5-32-545") GTEST_SKIP() << "this system keeps no owner it is given";
  EXPECT_EQ(os::win::checkOwnFolder(ws), FolderCheck::foreignOwner);
  EXPECT_FALSE(os::preparePrivateDirectory(ws));
}

}  // namespace
