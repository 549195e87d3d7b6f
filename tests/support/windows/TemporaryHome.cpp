/*
 * Makes a new, uniquely named folder under the temp directory and redirects the user's Personal
 * and AppData shell folders to its Documents and AppData\Roaming children while the object lives.
 */
#include "support/TemporaryHome.h"

#include "common/windows/ShellFolderRedirect.h"

namespace QrvTest
{
TemporaryHome::TemporaryHome (const juce::String& name)
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false);
    folder.createDirectory();

    auto folders = std::make_shared<ShellFolderRedirect>();
    using Scope = ShellFolderRedirect::Scope;
    folders->redirect (Scope::user, L"Personal", folder.getChildFile ("Documents").getFullPathName().toWideCharPointer());
    folders->redirect (Scope::user, L"AppData",
                       folder.getChildFile ("AppData").getChildFile ("Roaming").getFullPathName().toWideCharPointer());
    redirect = std::move (folders);
}

TemporaryHome::~TemporaryHome()
{
    // The redirect is released before the folder is deleted.
    redirect.reset();
    folder.deleteRecursively();
}
} // namespace QrvTest
