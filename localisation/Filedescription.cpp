/*
 * Builds a list row's description as newline-joined lines, using ProgramTexts wordings and QLocale
 * number formatting chosen by language. It can also turn the description into an escaped rich-text
 * tooltip.
 */
#include "localisation/Filedescription.h"

#include <QLocale>
#include <QStringList>

#include "localisation/Programtexts.h"

namespace {

QLocale LanguageLocale(int language) {
    // Language 1 gives German; any other value gives English.
    return QLocale(language == 1 ? QLocale::German : QLocale::English);
}

QString SizeLine(std::int64_t size, int language) {
    // A single byte has its own wording, without a number.
    if (size == 1) return ProgramTexts::Lookup(QStringLiteral("FileTip|SizeOneByte"), language);
    const QString bytes = LanguageLocale(language).toString(static_cast<qlonglong>(size));
    // For example, 512 is shown only as its byte count in SizeBytes.
    if (size < 1024) return ProgramTexts::Lookup(QStringLiteral("FileTip|SizeBytes"), language).arg(bytes);
    // 1536 gives "1.5 KB" alongside "1,536" in English.
    return ProgramTexts::Lookup(QStringLiteral("FileTip|Size"), language).arg(ReadableSize(size, language), bytes);
}

}  // namespace

QString ReadableSize(std::int64_t size, int language) {
    return LanguageLocale(language).formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
}

QString FileDescription(const QString& path, std::int64_t size, const QString& keptReason, int language) {
    QStringList lines{path};
    if (size >= 0) lines << SizeLine(size, language);
    if (!keptReason.isEmpty()) lines << ProgramTexts::Lookup(QStringLiteral("FileTip|Kept"), language).arg(keptReason);
    return lines.join(QLatin1Char('\n'));
}

QString FileToolTip(const QString& description) {
    QStringList lines = description.split(QLatin1Char('\n'));
    // Each line is escaped before the <br> tags are inserted, so the tags stay the only markup.
    for (QString& line : lines) line = line.toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}
