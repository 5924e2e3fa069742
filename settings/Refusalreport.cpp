#include "settings/Refusalreport.h"

#include "localisation/Settingsfiletexts.h"
#include "platform/Showmessage.h"

#include <QSet>

using platform::ShowMessage;
namespace HiveFile = platform::HiveFile;

namespace {

// The listing and the clearing run on a worker thread (TFormMain::RunWork);
// of that work only the clearing's addition to the totals uses the settings
// store, and so may report here. The interface thread meanwhile only waits for
// the worker, with the configuration button disabled: one thread at a time
// comes here, so plain variables will do. ShowMessage hands a worker's message
// to the interface thread.
std::function<qint32()>& LanguageSource() {
    static std::function<qint32()> source;
    return source;
}

QSet<QByteArray>& Reported() {
    static QSet<QByteArray> reported;
    return reported;
}

// The path as a person can read it, on one line: bytes that are no UTF-8
// show as U+FFFD, control characters as "?".
QString Shown(const QByteArray& path) {
    QString text = QString::fromUtf8(path);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) c = u'?';
    }
    return text;
}

}  // namespace

namespace RefusalReport {

void SetLanguageSource(std::function<qint32()> source) {
    LanguageSource() = std::move(source);
}

void Report(const HiveFile::Refusal& refusal) {
    const QByteArray key = refusal.Path + '\0' + QByteArray::number(refusal.Line) + '\0'
                           + QByteArray::number(static_cast<int>(refusal.Problem));
    if (Reported().contains(key)) return;
    Reported().insert(key);
    const qint32 language = LanguageSource() ? LanguageSource()() : 0;
    ShowMessage(SettingsFileTexts::Refusal(Shown(refusal.Path), refusal.Line, refusal.Problem, language));
}

}  // namespace RefusalReport
