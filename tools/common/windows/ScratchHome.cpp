/*
 * Makes a fresh folder under the temporary folder and points four shell folders into it through a
 * ShellFolderRedirect. The redirect lives as long as this object does. The destructor restores the
 * shell folders before it deletes the folder tree.
 */
#include "common/ScratchHome.h"

#include "common/windows/ShellFolderRedirect.h"

#include <juce_core/juce_core.h>

namespace
{
std::wstring wide (const juce::File& folder)
{
    return folder.getFullPathName().toWideCharPointer();
}
} // namespace

// The shell folders (roaming and local app data, documents, all users' app
// data) point into a fresh folder under the temporary folder.
ScratchHome::ScratchHome (const std::string& prefix)
{
    // getNonexistentChildFile picks an unused name starting with the prefix, so earlier scratch
    // folders that were left behind don't collide.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix, "", false);
    // If the folder can't be made, path stays empty and nothing is redirected, so the destructor
    // has nothing to undo.
    if (! root.createDirectory())
        return;
    path = root.getFullPathName().toStdString();

    auto folders = std::make_shared<ShellFolderRedirect>();
    using Scope = ShellFolderRedirect::Scope;
    folders->redirect (Scope::user, L"AppData", wide (root.getChildFile ("AppData").getChildFile ("Roaming")));
    folders->redirect (Scope::user, L"Local AppData", wide (root.getChildFile ("AppData").getChildFile ("Local")));
    folders->redirect (Scope::user, L"Personal", wide (root.getChildFile ("Documents")));
    folders->redirect (Scope::machine, L"Common AppData", wide (root.getChildFile ("ProgramData")));
    // Stored as shared_ptr<void> so the header needs no Windows types. The deleter still runs
    // ~ShellFolderRedirect.
    redirect = std::move (folders);
}

ScratchHome::~ScratchHome()
{
    // Reset first, so the registry values point back at the old folders before the folders they
    // named here are deleted.
    redirect.reset();
    if (! path.empty())
        juce::File (path).deleteRecursively();
}
