/*
 * Holds the installed host in a pointer that is never null, so callers need no check.
 */
#include "Host.h"

namespace MdlGame {

namespace {

Host silentHost;
Host *installed = &silentHost;

} // namespace

Host *InstallHost(Host *host)
{
    // The default is reported as nullptr, which passed back in restores it.
    Host *previous = installed == &silentHost ? nullptr : installed;
    installed = host ? host : &silentHost;
    return previous;
}

Host &CurrentHost()
{
    return *installed;
}

} // namespace MdlGame
