// Makes the README's pictures: the main window, the setup dialog and both
// pages of the configuration dialog, in English, each grabbed offscreen.
// It lists only the files it puts into an empty temporary directory, and
// stores its settings in a fixture directory removed at the end. Run through
// tools/screenshots.sh.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QUrl>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

#include "configuration/Tformconfiguration.h"
#include "mainwindow/Programidentity.h"
#include "mainwindow/Tformmain.h"
#include "setup/Tformlanguageselect.h"

namespace {

// A few files of the sizes a temporary directory holds.
void FillTemporaryDirectory(const QDir& temp) {
    const struct {
        const char* path;
        qint64 size;
    } files[] = {
        {"session-backup.tar", 1843200},      {"install.log", 18342},           {"thumbnails/photo-0001.png", 48213},
        {"thumbnails/photo-0002.png", 51977}, {"build-cache/parser.o", 734208}, {"build-cache/lexer.o", 402944},
        {"print-job-17.pdf", 268411},
    };
    for (const auto& file : files) {
        const QString path = temp.filePath(QString::fromLatin1(file.path));
        temp.mkpath(QFileInfo(path).path());
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.resize(file.size);
    }
}

bool Save(QWidget& window, const QDir& output, const char* name) {
    window.show();
    QApplication::processEvents();
    const QString path = output.filePath(QString::fromLatin1(name));
    const bool saved = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
        return 2;
    }
    // The temporary directory shown is $TMPDIR itself, so that the pictures show
    // a path a user knows; tools/screenshots.sh makes it an empty /tmp of its
    // own. A directory that holds anything is refused, so that nothing real
    // is ever listed.
    const QDir temp(qEnvironmentVariable("TMPDIR"));
    if (!temp.isAbsolute() || !temp.exists()
        || !temp.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        std::fputs("TMPDIR must name an empty directory: run this through tools/screenshots.sh\n", stderr);
        return 1;
    }
    // The settings lie beside the build, outside the temporary directory.
    const QTemporaryDir fixture(QDir::currentPath() + QStringLiteral("/screenshot-settings-XXXXXX"));
    if (!fixture.isValid()) {
        std::fputs("cannot make the settings fixture directory\n", stderr);
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fixture.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(fixture.path()));
    qputenv("HOME", QFile::encodeName(fixture.path()));
    QApplication application(argc, argv);
    const QDir output(QString::fromLocal8Bit(argv[1]));
    FillTemporaryDirectory(temp);

    TFormMain window;
    window.TimerStartup.stop();
    window.Registry->WriteInteger(QStringLiteral("DeletedFiles"), 1342);
    window.Registry->WriteInteger(QStringLiteral("DeletedDirectories"), 57);
    window.RefreshFileList();
    bool saved = Save(window, output, "main-window.png");

    TFormLanguageSelect setup(&window, ProgramName, RegistryKeyPath);
    setup.SetInstructions(0, window.InstructionLines(0));
    setup.SetInstructions(1, window.InstructionLines(1));
    setup.ResetDialog();
    saved = Save(setup, output, "setup-dialog.png") && saved;
    setup.hide();

    TFormConfiguration configuration(&window);
    // The link as the installed package shows it, not this build's source tree.
    configuration.findChild<QLabel*>(QStringLiteral("Label3"))
        ->setText(QUrl::fromLocalFile(QStringLiteral("/usr/share/doc/vellimor/README.md")).toString());
    saved = Save(configuration, output, "configuration-settings.png") && saved;
    configuration.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    saved = Save(configuration, output, "configuration-about.png") && saved;
    return saved ? 0 : 1;
}
