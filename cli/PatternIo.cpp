/*
 * Supplies the pattern rows that Formats() puts into its table, and parses the values of --size
 * and --at. Every row reads through the same ReadPattern and differs from the others in its names
 * and in the Patterns::Format its writer captures. The two parsers answer a bad text with an empty
 * optional, and the runner words the error. The help text is fixed French prose, printed after the
 * lines built from the table.
 */
#include "PatternIo.h"

#include "MdlGame.h"
#include "PatternFormats.h"

#include <QRegularExpression>

namespace Cli {

namespace {

// The format is used for writing only: the reader passes on just the path and the placement. That
// is how a .lif row that writes Life 1.06 can also read 1.05.
Format Row(const char *name, const char *ending, Patterns::Format format)
{
    // Filled by position, so the values must keep the order of the fields in Format. The one
    // ending serves for input and output alike.
    return { QString::fromUtf8(name), QString::fromLatin1(ending), QString::fromLatin1(ending),
        [](const QString &path, const ReadOptions &options, Codec::MessageSink &) {
            // Failure leaves ReadPattern as an exception, so Loaded is the only result to return.
            ReadPattern(path, options);
            return Codec::ReadResult::Loaded;
        },
        [format](const MdlGame::TerrainArray &terrain, const WriteOptions &,
            MdlGame::ByteSink &out) { Patterns::Write(format, terrain, out); },
        true,
        QStringLiteral("Une erreur est survenue lors du chargement du motif. Motif non chargé.") };
}

} // namespace

QList<Format> PatternFormats()
{
    // A row holds one ending, and ".life" does not end in ".lif", hence two Life rows. Their names
    // must stay identical, as FormatsHelp joins rows by name.
    return {
        Row("notation RLE", ".rle", Patterns::Format::Rle),
        Row("notation en texte simple", ".cells", Patterns::Format::Plaintext),
        Row("notation Life 1.06 (lue aussi en 1.05)", ".lif", Patterns::Format::Life106),
        Row("notation Life 1.06 (lue aussi en 1.05)", ".life", Patterns::Format::Life106),
        Row("notation macrocell", ".mc", Patterns::Format::Macrocell),
    };
}

std::optional<Patterns::Size> ParseSize(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})[xX]([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // At most five digits each, so toInt cannot overflow: 99999 still converts and is then refused
    // by the range test. "0x5" also fits the expression and fails on the width, while "00012x8"
    // gives 12 by 8.
    const int width = match.captured(1).toInt(), height = match.captured(2).toInt();
    if (width < 1 || height < 1 || width > Patterns::MaxDimension
        || height > Patterns::MaxDimension)
        return std::nullopt;
    return Patterns::Size { width, height };
}

std::optional<Patterns::Point> ParsePoint(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(-?[0-9]{1,9}),(-?[0-9]{1,9})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Nine digits at most keep each number within int, 999999999 being below 2147483647. "-3,12"
    // gives -3 and 12; "+3,12" or a space after the comma is refused. Nothing is compared with the
    // terrain here, as its size may not be known before the pattern is read.
    return Patterns::Point { match.captured(1).toInt(), match.captured(2).toInt() };
}

QStringList PatternHelp()
{
    // Each entry is printed as one line. Adjacent literals are joined with nothing between them,
    // so each piece carries its own space at the break. The limit 32767 is spelled out here and
    // does not follow Patterns::MaxDimension.
    return {
        QStringLiteral("Règles de lecture des motifs :"),
        QStringLiteral("  .rle  RLE : lignes « # » de commentaire, puis l'en-tête « x = largeur, "
                       "y = hauteur » suivi ou non de « , rule = B3/S23 », puis des suites b "
                       "(morte), o (vivante) et $ (fin de rangée), chacune précédée ou non d'un "
                       "nombre de répétitions de 1 à 32767, jusqu'à « ! » ; la suite est "
                       "ignorée. Seule la règle B3/S23 est acceptée (aussi écrite b3/s23, B3S23, "
                       "S23/B3, 23/3 ou Life) ; « :Plargeur,hauteur » après la règle (plan borné, "
                       "0 : sans bord dans ce sens) donne la taille du terrain ; un tore ou une "
                       "autre surface est refusé. Fins de ligne LF, CR LF ou CR. Écrit : tout le terrain avec ce suffixe, en "
                       "lignes de 70 caractères au plus."),
        QStringLiteral("  .cells  texte simple : lignes « ! » de commentaire ; une ligne par "
                       "rangée, « . » morte, « O » vivante ; la largeur est celle de la plus "
                       "longue ligne ; une ligne vide est une rangée morte, sauf à la fin."),
        QStringLiteral("  .lif, .life  Life 1.06 : première ligne « #Life 1.06 », puis une "
                       "cellule vivante « x y » par ligne (nombres entiers, négatifs permis) ; "
                       "les lignes « # » suivantes sont ignorées. Le motif est le cadre de ses "
                       "cellules ; le format ne garde pas la taille du terrain."),
        QStringLiteral("  .lif, .life  Life 1.05 : première ligne « #Life 1.05 », puis des "
                       "blocs « #P x y » (coin haut-gauche) de rangées « . » morte, « * » vivante ; "
                       "« #N » ou « #R 23/3 » (survie/naissance) pour la règle B3/S23, toute autre "
                       "est refusée ; « #D » : commentaire. Lu, jamais écrit."),
        QStringLiteral("  .mc  macrocell : première ligne « [M2] », « #R B3/S23 » ou pas de règle, "
                       "des feuilles de 8 x 8 cellules (« . », « * », « $ ») et des nœuds « niveau "
                       "nw ne sw se » qui ne désignent que des lignes précédentes. Les cellules "
                       "vivantes tiennent dans 32767 x 32767. Écrit : le terrain entier, sans sa "
                       "taille."),
        QStringLiteral("  --size WxH  taille du terrain, largeur x hauteur (1 à 32767 chacune) ; "
                       "sinon celle du "
                       "motif, ou de son plan borné."),
        QStringLiteral("  --at X,Y  place le coin haut-gauche du motif ; sinon le motif est "
                       "centré. Une cellule vivante hors du terrain est une erreur, jamais "
                       "ignorée."),
    };
}

} // namespace Cli
