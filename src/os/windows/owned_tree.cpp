#include "os/windows/owned_tree.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <optional>
#include <vector>

#include "os/folder_trust.h"
#include "os/self_path.h"
#include "os/windows/wide.h"

namespace os::win {
namespace {

static_assert(kVolumePersistentAcls == FILE_PERSISTENT_ACLS);
static_assert(kGroupEnabled == SE_GROUP_ENABLED);
static_assert(kGroupDenyOnly == SE_GROUP_USE_FOR_DENY_ONLY);
static_assert(kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(kAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);
static_assert(IsReparseTagNameSurrogate(kTagNameSurrogate) &&
              !IsReparseTagNameSurrogate(~kTagNameSurrogate));

struct LocalFreeDeleter {
  void operator()(void* p) const { LocalFree(p); }
};

std::string sidText(PSID sid) {
  wchar_t* raw = nullptr;
  if (!sid || !ConvertSidToStringSidW(sid, &raw)) return {};
  std::unique_ptr<wchar_t, LocalFreeDeleter> text(raw);
  return narrow(text.get());
}

std::wstring withoutTrailingSeparator(const std::string& path) {
  std::wstring w = widen(path);
  while (w.size() > 1 && (w.back() == L'/' || w.back() == L'\\')) w.pop_back();
  return w;
}

// The token's user, the owner it gives new objects (an elevated
// administrator's files belong to the Administrators group) and its groups.
struct CurrentAccount {
  std::vector<unsigned char> user;
  std::vector<unsigned char> owner;
  std::vector<unsigned char> groups;

  PSID userSid() const {
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER const*>(user.data())->User.Sid;
  }
  PSID ownerSid() const {
    return owner.empty() ? nullptr : reinterpret_cast<TOKEN_OWNER const*>(owner.data())->Owner;
  }
  Account facts() const {
    Account a;
    a.user = sidText(userSid());
    if (groups.empty()) return a;
    auto const* list = reinterpret_cast<TOKEN_GROUPS const*>(groups.data());
    for (DWORD i = 0; i < list->GroupCount; ++i)
      a.groups.push_back({sidText(list->Groups[i].Sid), list->Groups[i].Attributes});
    return a;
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
  a.groups = tokenInfo(token.get(), TokenGroups);
  return a;
}

// An entry as a folder listing shows it, which gives a reparse point's tag
// in dwReserved0.
struct Listed {
  DWORD attributes = 0;
  DWORD tag = 0;
  EntryFacts facts() const { return windowsEntry(attributes, tag); }
};

Listed listed(const WIN32_FIND_DATAW& entry) {
  return {entry.dwFileAttributes,
          (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? entry.dwReserved0 : 0};
}

// The entry at the path itself; nothing (with the system's error) when
// there is none.
std::optional<Listed> entryAt(const std::wstring& path) {
  Listed found{GetFileAttributesW(path.c_str())};
  if (found.attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if (found.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    WIN32_FIND_DATAW entry;
    HANDLE find =
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      found = listed(entry);
      FindClose(find);
    }
  }
  return found;
}

// After a failed look-up: whether it failed because nothing is there.
bool nothingThere() {
  const DWORD err = GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

bool removeOne(const std::wstring& path, const Listed& entry) {
  const EntryFacts e = entry.facts();
  if (e.directory) return RemoveDirectoryW(path.c_str()) != 0;
  // A link's attributes would be changed on what it leads to.
  if ((entry.attributes & FILE_ATTRIBUTE_READONLY) && !e.link)
    SetFileAttributesW(path.c_str(), entry.attributes & ~FILE_ATTRIBUTE_READONLY);
  return DeleteFileW(path.c_str()) != 0;
}

bool removeTreeW(const std::wstring& path, const Listed& self) {
  // A link goes as itself: a junction to the user's documents is unlinked,
  // the documents stay. A OneDrive placeholder is the folder itself.
  const EntryFacts e = self.facts();
  if (e.link || !e.directory) return removeOne(path, self);
  bool ok = true;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      ok = removeTreeW(path + L"\\" + name, listed(entry)) && ok;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  return RemoveDirectoryW(path.c_str()) != 0 && ok;
}

// "Only the current user, for this folder and everything made in it", with
// nothing inherited from the parent: the Windows form of mode 0700.
struct OwnerOnlyAcl {
  std::unique_ptr<void, LocalFreeDeleter> sd;
  PACL dacl = nullptr;
};

std::optional<OwnerOnlyAcl> ownerOnlyAcl() {
  CurrentAccount me = currentAccount();
  if (!me.userSid()) return std::nullopt;
  wchar_t* rawSid = nullptr;
  if (!ConvertSidToStringSidW(me.userSid(), &rawSid)) return std::nullopt;
  std::unique_ptr<wchar_t, LocalFreeDeleter> sid(rawSid);
  std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid.get()) + L")";
  PSECURITY_DESCRIPTOR rawSd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &rawSd,
                                                            nullptr))
    return std::nullopt;
  OwnerOnlyAcl acl;
  acl.sd.reset(rawSd);
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorDacl(rawSd, &present, &acl.dacl, &defaulted) || !present)
    return std::nullopt;
  return acl;
}

// Whether the object behind an open handle belongs to the current user.
std::optional<bool> ownedByMe(HANDLE h, const CurrentAccount& me) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR rawSd = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &rawSd) != ERROR_SUCCESS)
    return std::nullopt;
  std::unique_ptr<void, LocalFreeDeleter> sd(rawSd);
  if (!owner || !me.userSid()) return std::nullopt;
  return EqualSid(owner, me.userSid()) || (me.ownerSid() && EqualSid(owner, me.ownerSid()));
}

// Opens the path itself (a reparse point as itself), folders included.
Handle openNoFollow(const std::wstring& path, DWORD access, DWORD share) {
  return Handle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The running program's folder, followed to where it really is: Windows
// keeps no permission bits, and the workspace gets an ACL of its own where
// the volume keeps ACLs, so the folder's volume is what the rules weigh.
// What cannot be examined counts as a volume that keeps them.
ProgramFacts programFacts() {
  ProgramFacts program;
  const auto exe = selfExecutablePath();
  if (!exe) return program;
  std::wstring folder = widen(*exe);
  const size_t sep = folder.find_last_of(L"\\/");
  if (sep == std::wstring::npos) return program;
  // A drive's root keeps its separator: "C:" alone names the drive's working folder.
  folder.resize(sep > 0 && folder[sep - 1] == L':' ? sep + 1 : sep);
  Handle h(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  DWORD flags = 0;
  if (!h.valid() ||
      !GetVolumeInformationByHandleW(h.get(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
    return program;
  EntryFacts found;
  found.directory = true;
  program.folder = found;
  program.volume = windowsVolume(flags);
  return program;
}

// What the object behind a handle opened by openNoFollow is, and its owner
// when it has one that must be changed to the user: a real folder of the
// current user's (or of a group the token holds), or not.
struct Judged {
  FolderCheck check = FolderCheck::failed;
  bool ownerToChange = false;
};

Judged judgeOpenFolder(HANDLE h, const CurrentAccount& me) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info)) return {};
  EntryFacts folder = windowsEntry(info.FileAttributes, info.ReparseTag);
  DWORD flags = 0;
  if (!GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
    return {};
  const Volume volume = windowsVolume(flags);
  if (volume.keepsOwners) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR rawSd = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &rawSd) != ERROR_SUCCESS)
      return {};
    std::unique_ptr<void, LocalFreeDeleter> sd(rawSd);
    if (owner) folder.owner = sidText(owner);
  }
  const Account account = me.facts();
  switch (judgeWorkspace(folder, volume, programFacts(), account)) {
    case FolderTrust::own:
      return {FolderCheck::ok, *folder.owner != account.user};
    case FolderTrust::ownerless:
      return {FolderCheck::noAcls};
    case FolderTrust::notAFolder:
      return {FolderCheck::notAFolder};
    case FolderTrust::foreignOwner:
      return {FolderCheck::foreignOwner};
    case FolderTrust::exposed:
      return {FolderCheck::exposed};
    case FolderTrust::unknownOwner:
      break;
  }
  return {};
}

}  // namespace

bool makeOwnerOnlyDirectory(const std::string& path) {
  auto acl = ownerOnlyAcl();
  if (!acl) return false;
  SECURITY_ATTRIBUTES sa{sizeof sa, acl->sd.get(), FALSE};
  return CreateDirectoryW(withoutTrailingSeparator(path).c_str(), &sa) != 0;
}

FolderCheck checkOwnFolder(const std::string& path) {
  Handle h = openNoFollow(withoutTrailingSeparator(path), READ_CONTROL | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!h.valid()) {
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return FolderCheck::missing;
    return FolderCheck::failed;
  }
  return judgeOpenFolder(h.get(), currentAccount()).check;
}

bool preparePrivateFolder(const std::string& path) {
  if (makeOwnerOnlyDirectory(path)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  const std::wstring w = withoutTrailingSeparator(path);
  // Held without delete sharing while it is judged and mended: the folder
  // cannot be renamed or swapped for another in the meantime. Taking it
  // over from a group needs the right to change its owner, which a folder
  // the user made need not grant.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD access = READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES;
  bool mayChangeOwner = true;
  Handle dir = openNoFollow(w, access | WRITE_OWNER, share);
  if (!dir.valid() && GetLastError() == ERROR_ACCESS_DENIED) {
    mayChangeOwner = false;
    dir = openNoFollow(w, access, share);
  }
  if (!dir.valid()) return false;
  CurrentAccount me = currentAccount();
  const Judged judged = judgeOpenFolder(dir.get(), me);
  // A stick's FAT or exFAT keeps no owners or ACLs: nothing to tighten and
  // no owner to tell a planted entry by; taken as it is where the program
  // lies on such a volume too, so that anyone may replace it anyway.
  if (judged.check == FolderCheck::noAcls) return true;
  if (judged.check != FolderCheck::ok || (judged.ownerToChange && !mayChangeOwner)) return false;
  // SetSecurityInfo also passes the new entry down to what the folder
  // holds; the kernel call then states the folder's own ACL directly, which
  // is the one Wine carries over to the Unix mode. A folder a group owns
  // (an elevated run's) becomes the user's own, so that the group's other
  // members lose the owner's say over it.
  auto acl = ownerOnlyAcl();
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  if (judged.ownerToChange) what |= OWNER_SECURITY_INFORMATION;
  if (!acl ||
      SetSecurityInfo(dir.get(), SE_FILE_OBJECT, what,
                      judged.ownerToChange ? me.userSid() : nullptr, nullptr, acl->dacl,
                      nullptr) != ERROR_SUCCESS ||
      !SetKernelObjectSecurity(dir.get(), DACL_SECURITY_INFORMATION, acl->sd.get()))
    return false;

  // Whatever another account put in while the folder was open to it goes.
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileExW((w + L"\\*").c_str(), FindExInfoBasic, &entry,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool ok = true;
  do {
    std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring child = w + L"\\" + name;
    Handle h =
        openNoFollow(child, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!h.valid()) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) continue;
      ok = false;
      continue;
    }
    auto childMine = ownedByMe(h.get(), me);
    h.reset();
    if (!childMine) {
      ok = false;
    } else if (!*childMine) {
      ok = removeTreeW(child, listed(entry)) && ok;
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return ok;
}

bool removeEntry(const std::string& path) {
  const std::wstring w = widen(path);
  const auto entry = entryAt(w);
  if (!entry) return nothingThere();
  const EntryFacts e = entry->facts();
  if (e.directory && !e.link) return false;
  return removeOne(w, *entry) || GetFileAttributesW(w.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool removeFolderTree(const std::string& path) {
  const std::wstring w = withoutTrailingSeparator(path);
  const auto entry = entryAt(w);
  if (!entry) return nothingThere();
  const EntryFacts e = entry->facts();
  if (e.link || !e.directory) return false;
  return removeTreeW(w, *entry);
}

}  // namespace os::win
