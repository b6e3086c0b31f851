#pragma once

// Terrains written as rows of text ("#" alive, "." dead) and a sink that records messages.

#include "MdlGame.h"
#include "RunTimeError.h"
#include "SaveCodec.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

namespace CodecTest {

inline void SetTerrain(const QStringList &rows)
{
    MdlGame::ResizeTerrain(int(rows.front().size()), int(rows.size()));
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            MdlGame::Terrain.Set(x, y, rows[y][x] == u'#');
}

inline QStringList Rows(const MdlGame::TerrainArray &terrain = MdlGame::Terrain)
{
    QStringList rows;
    for (int y = 0; y < terrain.DimY(); ++y) {
        QString row;
        for (int x = 0; x < terrain.DimX(); ++x)
            row += terrain.Get(x, y) ? u'#' : u'.';
        rows << row;
    }
    return rows;
}

// Random cells with stretches of one state long enough for runs of eight and more.
inline QStringList RandomRows(int dimX, int dimY, quint32 seed)
{
    QRandomGenerator random(seed);
    QStringList rows;
    for (int y = 0; y < dimY; ++y) {
        QString row;
        while (row.size() < dimX) {
            const QChar state = random.bounded(2) ? u'#' : u'.';
            row += QString(int(random.bounded(1, 20)), state);
        }
        rows << row.left(dimX);
    }
    return rows;
}

// 0 when call returns normally, else the number of the run-time error it throws.
template <class Call>
int ErrorNumberOf(Call call)
{
    try {
        call();
    } catch (const MdlGame::RunTimeError &error) {
        return error.Number();
    }
    return 0;
}

class RecordingSink : public Codec::MessageSink
{
public:
    void Show(const Codec::ReaderMessage &message) override
    {
        messages << message;
        if (onShow)
            onShow(message);
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const auto &message : messages)
            texts << message.text;
        return texts;
    }

    QList<Codec::ReaderMessage> messages;
    std::function<void(const Codec::ReaderMessage &)> onShow;
};

} // namespace CodecTest
