#include "gui/WebLinkButton.h"

namespace Gui
{
void WebLinkButton::clicked()
{
    // toString (false) passes the address without its GET parameters.
    opener.openWebPage (getURL().toString (false));
}
} // namespace Gui
