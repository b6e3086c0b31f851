#pragma once

// The files the runner reads and writes, chosen by the end of their names. One table: a new
// format is one more row.

#include "ByteSink.h"
#include "Pattern.h"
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

// Where a pattern goes: --size and --at.
using ReadOptions = Patterns::Placement;

struct Format
{
    QString name;
    // Compared without regard to case with the end of an input name, as the load command does
    // ("bmp" also takes "notebmp"); empty for the last row, which takes every other name.
    QString inputEnding;
    // Compared without regard to case with the end of an output name; empty: not written.
    QString outputEnding;
    // Loads the file at path into MdlGame::Terrain; throws MdlGame::RunTimeError, and
    // Patterns::PatternError for a pattern.
    std::function<Codec::ReadResult(
        const QString &path, const ReadOptions &options, Codec::MessageSink &sink)>
        read;
    // Puts the file's bytes into out, a chunk at a time.
    std::function<void(
        const MdlGame::TerrainArray &terrain, const WriteOptions &options, MdlGame::ByteSink &out)>
        write;
    bool pattern = false; // takes --size and --at
    // What a run-time error of read says before its cause, as the load command's general
    // message says it of a save file; empty: that message, for a save file or by content.
    QString loadFailure;
};

const QList<Format> &Formats();
// The pattern file at path, a pipe too, at the path as given (its case matters), read a chunk at
// a time into MdlGame::Terrain; throws MdlGame::RunTimeError as the load command would, and
// Patterns::PatternError.
void ReadPattern(const QString &path, const ReadOptions &options);
const Format &InputFormat(const QString &path);
// Both by the name's ending, a final ".gz" aside.
// nullptr when no format writes names with that ending.
const Format *OutputFormat(const QString &path);
// The bytes of path's format into out, gzip-compressed when the name ends in ".gz". path must
// have an OutputFormat.
void Encode(const QString &path, const MdlGame::TerrainArray &terrain, const WriteOptions &options,
    MdlGame::ByteSink &out);
// The output endings, for messages: ".kox, .bmp, .txt".
QString OutputEndings();
// One line a format, for --help.
QStringList FormatsHelp();

} // namespace Cli
