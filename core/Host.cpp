#include "Host.h"

namespace MdlGame {

namespace {

class SilentHost final : public Host
{
public:
    void SetLblCount(std::int64_t) override { }
    void SetLblIte(std::int64_t) override { }
    void SwitchTimer1Off() override { }
    void PaintOverview() override { }
    void RefreshZoom() override { }
    void FitZoomArea() override { }
};

SilentHost silentHost;
Host *installed = &silentHost;

} // namespace

Host *InstallHost(Host *host)
{
    Host *previous = installed == &silentHost ? nullptr : installed;
    installed = host ? host : &silentHost;
    return previous;
}

Host &CurrentHost()
{
    return *installed;
}

} // namespace MdlGame
