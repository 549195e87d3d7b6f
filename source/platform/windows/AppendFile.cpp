#include "platform/AppendFile.h"

#include "platform/windows/WindowsHeaders.h"

namespace QRV::Platform
{
namespace
{
    std::wstring wideOf (const std::string& utf8)
    {
        const int size = ::MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int> (utf8.size()), nullptr, 0);
        if (size <= 0)
            return {};
        std::wstring wide (static_cast<std::size_t> (size), L'\0');
        ::MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int> (utf8.size()), wide.data(), size);
        return wide;
    }

    // What a text-mode stream makes of the text: every LF written as CR LF.
    std::string withTextLineEnds (const std::string& text)
    {
        std::string translated;
        translated.reserve (text.size() + text.size() / 32 + 2);
        for (const auto c : text)
        {
            if (c == '\n')
                translated += '\r';
            translated += c;
        }
        return translated;
    }
}

bool AppendFile::append (const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.find ('\0') != std::string::npos || bytes.size() > 0x7fffffffu)
        return false;

    const auto widePath = wideOf (path);
    if (widePath.empty())
        return false;

    // Appending writes go to the current end of the file; a lock on one byte
    // far beyond any log's end makes the writers (threads and processes) take
    // turns, so every line lands whole. A writer that meets the file being
    // opened by another at that instant tries again.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 50 && file == INVALID_HANDLE_VALUE; ++attempt)
    {
        file = ::CreateFileW (widePath.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_SHARING_VIOLATION)
            return false;
        if (file == INVALID_HANDLE_VALUE)
            ::Sleep (1);
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;

    OVERLAPPED turn {};
    turn.Offset = 0xfffffffeu;
    turn.OffsetHigh = 0x7fffffffu;
    const bool locked = ::LockFileEx (file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn) != 0;

    // One write and no retry of a remainder: a second write could land
    // after another writer's line and split this one.
    DWORD written = 0;
    const bool ok = ::WriteFile (file, bytes.data(), static_cast<DWORD> (bytes.size()), &written, nullptr) != 0;

    if (locked)
        ::UnlockFileEx (file, 0, 1, 0, &turn);
    ::CloseHandle (file);
    return ok && written == bytes.size();
}

bool AppendFile::appendText (const std::string& path, const std::string& text)
{
    return append (path, withTextLineEnds (text));
}
} // namespace QRV::Platform
