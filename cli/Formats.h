#pragma once

// The files the runner reads and writes, chosen by the end of their names. One table: a new
// format is one more row.

#include "SaveCodec.h"
#include "Terrain.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace Cli {

struct WriteOptions
{
    bool plain = false; // save files: version 1 instead of the compressed version 2
};

struct Format
{
    QString name;
    // Compared without regard to case with the end of an input name, as the load command does
    // ("bmp" also takes "notebmp"); empty for the save file, which takes every other name.
    QString inputEnding;
    // Compared without regard to case with the end of an output name; empty: not written.
    QString outputEnding;
    // Loads the file at path into MdlGame::Terrain; throws MdlGame::RunTimeError.
    std::function<Codec::ReadResult(const QString &path, Codec::MessageSink &sink)> read;
    std::function<QByteArray(const MdlGame::TerrainArray &terrain, const WriteOptions &options)>
        write;
};

const QList<Format> &Formats();
const Format &InputFormat(const QString &path);
// nullptr when no format writes names with that ending.
const Format *OutputFormat(const QString &path);
// The output endings, for messages: ".kox, .bmp, .txt".
QString OutputEndings();
// One line a format, for --help.
QStringList FormatsHelp();

} // namespace Cli
