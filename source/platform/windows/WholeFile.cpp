/*
 * Writes and replaces whole files with Win32 calls and turns any system error code into a
 * juce::Result that carries the system's own message. writeNew creates a file that must not exist
 * yet, writes and flushes it, and deletes it again if any step fails. moveOver renames one file
 * over another and retries while something else holds the target open. remove deletes the file and
 * reports nothing.
 */
#include "platform/WholeFile.h"

#include "platform/windows/WindowsHeaders.h"

namespace QRV::Platform
{
namespace
{
    juce::Result failure (DWORD error)
    {
        wchar_t* text = nullptr;
        // FormatMessageW allocates the text itself, and LocalFree below releases it. The trailing
        // line break and period are trimmed, and with no system text the message becomes "system
        // error" followed by the number.
        const auto length = ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                                  | FORMAT_MESSAGE_IGNORE_INSERTS,
                                              nullptr, error, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
        juce::String reason;
        if (length > 0 && text != nullptr)
            reason = juce::String (text, (size_t) length).trim().trimCharactersAtEnd (".");
        if (text != nullptr)
            ::LocalFree (text);
        if (reason.isEmpty())
            reason = "system error " + juce::String ((juce::int64) error);
        return juce::Result::fail (reason);
    }

    bool writeAll (HANDLE file, const char* bytes, size_t size, DWORD& error)
    {
        while (size > 0)
        {
            // WriteFile takes a DWORD count, so data goes in chunks of at most 1 GiB (1 << 30); a
            // 3 GiB buffer takes three calls.
            const auto chunk = (DWORD) juce::jmin<size_t> (size, 1u << 30);
            DWORD written = 0;
            // A call that writes nothing counts as a failure, so the loop cannot spin forever.
            // When no error code is set, ERROR_WRITE_FAULT is reported instead.
            if (! ::WriteFile (file, bytes, chunk, &written, nullptr) || written == 0)
            {
                error = ::GetLastError();
                if (error == ERROR_SUCCESS)
                    error = ERROR_WRITE_FAULT;
                return false;
            }
            bytes += written;
            size -= written;
        }
        return true;
    }
} // namespace

juce::Result WholeFile::writeNew (const juce::File& file, const void* data, size_t size)
{
    // CREATE_NEW fails if the file already exists, and share mode 0 keeps others from opening it
    // while it is being written.
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failure (::GetLastError());

    DWORD error = ERROR_SUCCESS;
    // The flush runs only after a full write, and the first error wins: a close failure is kept
    // only when nothing failed before it.
    if (writeAll (handle, static_cast<const char*> (data), size, error) && ! ::FlushFileBuffers (handle))
        error = ::GetLastError();

    if (! ::CloseHandle (handle) && error == ERROR_SUCCESS)
        error = ::GetLastError();

    if (error != ERROR_SUCCESS)
    {
        // A partly written file is deleted so no truncated copy is left behind.
        remove (file);
        return failure (error);
    }
    return juce::Result::ok();
}

// A virus scanner, a search indexer or a backup that has the target open
// for a moment, without sharing its deletion, makes the rename fail. JUCE's
// own replace rode that out with 5 tries 100 ms apart, and so does this one;
// a failure that stays is told after the last try.
juce::Result WholeFile::moveOver (const juce::File& from, const juce::File& to)
{
    constexpr int tries = 5;
    constexpr DWORD pauseMilliseconds = 100;

    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        if (attempt > 0)
            ::Sleep (pauseMilliseconds);
        // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
        if (::MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return juce::Result::ok();
        error = ::GetLastError();
    }
    return failure (error);
}

// Any failure, a missing file included, is ignored.
void WholeFile::remove (const juce::File& file)
{
    ::DeleteFileW (file.getFullPathName().toWideCharPointer());
}
} // namespace QRV::Platform
