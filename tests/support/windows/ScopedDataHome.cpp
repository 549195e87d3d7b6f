#include "support/ScopedDataHome.h"

#include "common/windows/ShellFolderRedirect.h"

namespace QrvTest
{
ScopedDataHome::ScopedDataHome()
    : root (juce::File::createTempFile ("qrv-data-home"))
{
    root.createDirectory();
    pointAt (root);
}

void ScopedDataHome::pointAt (const juce::File& other)
{
    // One redirect for every call: it puts the values back in reverse order.
    if (redirect == nullptr)
        redirect = std::make_shared<ShellFolderRedirect>();
    static_cast<ShellFolderRedirect*> (redirect.get())
        ->redirect (ShellFolderRedirect::Scope::user, L"Local AppData", other.getFullPathName().toWideCharPointer());
}

ScopedDataHome::~ScopedDataHome()
{
    redirect.reset();
    root.deleteRecursively();
}
} // namespace QrvTest
