// Listing folders and reading files that other programs write.
#include "sources/files/win32/windows_file_system.h"

#include <windows.h>

#include "win32/wide_text.h"

namespace quorrel_view {
namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Which file a handle reads: volume and file index, as Windows documents them.
struct file_identity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const file_identity& other) const {
    return volume == other.volume && index_high == other.index_high &&
           index_low == other.index_low;
  }
};

bool identity_of(HANDLE handle, file_identity& identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return false;
  identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
              information.nFileIndexLow};
  return true;
}

HANDLE open_shared(const std::string& path, DWORD access) {
  return CreateFileW(wide_from_utf8(path).c_str(), access, share_all, /*security=*/nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, /*template=*/nullptr);
}

class windows_file final : public readable_file {
 public:
  explicit windows_file(HANDLE handle) : handle_(handle) { known_ = identity_of(handle, identity_); }
  ~windows_file() override { CloseHandle(handle_); }
  windows_file(const windows_file&) = delete;
  windows_file& operator=(const windows_file&) = delete;

  bool size(std::uint64_t& bytes) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) return false;
    bytes = static_cast<std::uint64_t>(size.QuadPart);
    return true;
  }

  long long read(std::uint64_t offset, char* buffer, std::size_t n) override {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, count, &got, &at))
      return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
  }

  bool still_named(const std::string& path) override {
    // Deleted while this handle holds it: older Windows keep the name until
    // the last handle closes, so the listing would show it for as long as
    // the viewer held on.
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(handle_, FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending)
      return false;
    // Opened for its attributes only: this asks for no read access either.
    HANDLE named = open_shared(path, FILE_READ_ATTRIBUTES);
    if (named == INVALID_HANDLE_VALUE) {
      // Refused (ERROR_SHARING_VIOLATION and the like): it still is there.
      DWORD error = GetLastError();
      return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    file_identity now;
    bool same = !known_ || !identity_of(named, now) || now == identity_;
    CloseHandle(named);
    return same;
  }

 private:
  HANDLE handle_;
  file_identity identity_;
  bool known_ = false;
};

}  // namespace

bool windows_file_system::list(const std::string& folder, std::vector<folder_entry>& files) {
  files.clear();
  std::wstring pattern = wide_from_utf8(path_in(folder, "*"));
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    std::uint64_t size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    files.push_back({utf8_from_wide(found.cFileName, wcslen(found.cFileName)), size});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

std::unique_ptr<readable_file> windows_file_system::open(const std::string& path) {
  HANDLE handle = open_shared(path, GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<windows_file>(handle);
}

bool windows_file_system::is_folder(const std::string& path) {
  DWORD attributes = GetFileAttributesW(wide_from_utf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace quorrel_view
