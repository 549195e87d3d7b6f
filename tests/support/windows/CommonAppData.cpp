#include "support/CommonAppData.h"

#include "common/windows/ShellFolderRedirect.h"

namespace QrvTest
{
ScopedCommonAppData::ScopedCommonAppData (const juce::File& folder)
{
    // The redirect puts the previous value back when it ends.
    auto redirect = std::make_shared<ShellFolderRedirect>();
    redirect->redirect (ShellFolderRedirect::Scope::machine, L"Common AppData",
                        folder.getFullPathName().toWideCharPointer());
    previous = std::move (redirect);
}

ScopedCommonAppData::~ScopedCommonAppData() = default;
} // namespace QrvTest
