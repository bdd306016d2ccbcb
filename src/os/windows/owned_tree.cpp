#include "os/windows/owned_tree.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "os/windows/wide.h"

namespace os::win {
namespace {

struct LocalFreeDeleter {
  void operator()(void* p) const { LocalFree(p); }
};

std::wstring withoutTrailingSeparator(const std::string& path) {
  std::wstring w = widen(path);
  while (w.size() > 1 && (w.back() == L'/' || w.back() == L'\\')) w.pop_back();
  return w;
}

// The token's user, and the owner it gives new objects (an elevated
// administrator's files belong to the Administrators group).
struct CurrentAccount {
  std::vector<unsigned char> user;
  std::vector<unsigned char> owner;

  PSID userSid() const {
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER const*>(user.data())->User.Sid;
  }
  PSID ownerSid() const {
    return owner.empty() ? nullptr : reinterpret_cast<TOKEN_OWNER const*>(owner.data())->Owner;
  }
};

std::vector<unsigned char> tokenInfo(HANDLE token, TOKEN_INFORMATION_CLASS cls) {
  DWORD size = 0;
  GetTokenInformation(token, cls, nullptr, 0, &size);
  std::vector<unsigned char> buf(size);
  if (size == 0 || !GetTokenInformation(token, cls, buf.data(), size, &size)) return {};
  return buf;
}

CurrentAccount currentAccount() {
  CurrentAccount a;
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return a;
  Handle token(raw);
  a.user = tokenInfo(token.get(), TokenUser);
  a.owner = tokenInfo(token.get(), TokenOwner);
  return a;
}

bool removeOne(const std::wstring& path, DWORD attrs) {
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(path.c_str()) != 0;
  if ((attrs & FILE_ATTRIBUTE_READONLY) && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT))
    SetFileAttributesW(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  return DeleteFileW(path.c_str()) != 0;
}

bool removeTreeW(const std::wstring& path, DWORD attrs) {
  // A reparse point goes as itself: a junction to the user's documents is
  // unlinked, the documents stay.
  if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) || !(attrs & FILE_ATTRIBUTE_DIRECTORY))
    return removeOne(path, attrs);
  bool ok = true;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      ok = removeTreeW(path + L"\\" + name, entry.dwFileAttributes) && ok;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  return RemoveDirectoryW(path.c_str()) != 0 && ok;
}

}  // namespace

bool makeOwnerOnlyDirectory(const std::string& path) {
  CurrentAccount me = currentAccount();
  if (!me.userSid()) return false;
  wchar_t* rawSid = nullptr;
  if (!ConvertSidToStringSidW(me.userSid(), &rawSid)) return false;
  std::unique_ptr<wchar_t, LocalFreeDeleter> sid(rawSid);
  // Protected: nothing inherited from the parent; files made inside
  // inherit this one entry.
  std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid.get()) + L")";
  PSECURITY_DESCRIPTOR rawSd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &rawSd,
                                                            nullptr))
    return false;
  std::unique_ptr<void, LocalFreeDeleter> sd(rawSd);
  SECURITY_ATTRIBUTES sa{sizeof sa, sd.get(), FALSE};
  return CreateDirectoryW(withoutTrailingSeparator(path).c_str(), &sa) != 0;
}

FolderCheck checkOwnFolder(const std::string& path) {
  Handle h(CreateFileW(withoutTrailingSeparator(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr));
  if (!h.valid()) {
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return FolderCheck::missing;
    return FolderCheck::failed;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return FolderCheck::failed;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return FolderCheck::notAFolder;

  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR rawSd = nullptr;
  if (GetSecurityInfo(h.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &rawSd) != ERROR_SUCCESS)
    return FolderCheck::failed;
  std::unique_ptr<void, LocalFreeDeleter> sd(rawSd);
  CurrentAccount me = currentAccount();
  if (!owner || !me.userSid()) return FolderCheck::failed;
  bool mine = EqualSid(owner, me.userSid()) || (me.ownerSid() && EqualSid(owner, me.ownerSid()));
  return mine ? FolderCheck::ok : FolderCheck::foreignOwner;
}

File createFresh(const std::string& path) {
  const std::wstring w = widen(path);
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && !removeOne(w, attrs)) return File();
  // CREATE_NEW fails on anything that appeared meanwhile, a dangling link
  // included; nothing is followed.
  HANDLE h = CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return File();
  return File(static_cast<int>(HandleToLong(h)));
}

bool removeTree(const std::string& path) {
  const std::wstring w = withoutTrailingSeparator(path);
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  return removeTreeW(w, attrs);
}

}  // namespace os::win
