#pragma once

// Helpers for the configuration dialog's tests: the main window's fixture in
// a language, the dialog built on it, and a look at what the hive holds
// afterwards.

#include <QtTest>

#include <memory>
#include <optional>

#include "configuration/Tformconfiguration.h"
#include "mainwindow/Mainwindowtesting.h"
#include "platform/registry/Hivefile.h"
#include "ui_Tformconfiguration.h"

struct ConfigurationFixture : MainWindowFixture {
    explicit ConfigurationFixture(qint32 language = 0) : MainWindowFixture(language) {}

    std::unique_ptr<TFormConfiguration> Open() { return std::make_unique<TFormConfiguration>(Window.get()); }
    // The main window's form, told apart from the dialog's.
    Ui::FormMain& Main() { return Form(); }

    // Stored through the program's own store, as an earlier run left them.
    void Store(const QString& name, qint32 value) { Window->Registry->WriteInteger(name, value); }

    // Makes every later write fail while reads still work: the file that
    // would replace the hive cannot be made.
    void BlockWrites() const { QDir().mkpath(Hive.HivePath() + QStringLiteral(".tmp/inside")); }
};

namespace ConfigurationTesting {

inline const QStringList& KeyPath() {
    static const QStringList path{QStringLiteral("Software"), QStringLiteral("Vellimor")};
    return path;
}

inline bool KeyExists() {
    const std::optional<platform::Hive> hive = platform::HiveFile::Load();
    return hive && hive->KeyExists(KeyPath());
}

inline QStringList MemoLines(TFormConfiguration& dialog) {
    return dialog.Components().Memo1->toPlainText().split(QLatin1Char('\n'));
}

inline QString TabText(TFormConfiguration& dialog, QWidget* page) {
    QTabWidget* pages = dialog.Components().PageControl1;
    return pages->tabText(pages->indexOf(page));
}

}  // namespace ConfigurationTesting
