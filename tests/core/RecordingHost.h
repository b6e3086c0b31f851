/*
 * Writes the calls the core makes to its host into a list of short strings, so a test can compare
 * both their order and their arguments. It is installed for as long as the object lives.
 */
#pragma once

#include "MdlGame.h"

#include <QStringList>

// Records every outward call of the core, in order.
class RecordingHost : public MdlGame::Host
{
public:
    RecordingHost() { MdlGame::InstallHost(this); }
    // Leaves no host installed rather than the previous one, so only one recorder should exist at
    // a time.
    ~RecordingHost() override { MdlGame::InstallHost(nullptr); }

    void SetLblCount(std::int64_t live) override { calls << QStringLiteral("count %1").arg(live); }
    void SetLblIte(std::int64_t generation) override
    {
        calls << QStringLiteral("ite %1").arg(generation);
    }
    void SwitchTimer1Off() override { calls << QStringLiteral("timer off"); }
    void PaintOverview() override { calls << QStringLiteral("paint"); }
    void RefreshZoom() override { calls << QStringLiteral("zoom"); }
    void FitZoomArea() override { calls << QStringLiteral("fit"); }

    QStringList calls;
};
