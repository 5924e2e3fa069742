// Makes the README's pictures: the main window, the setup dialog and both
// pages of the configuration dialog, in English, each grabbed offscreen; and
// the main window after a clearing that kept files, with a kept file's
// tooltip, in English and German.
// It lists only the files it puts into an empty temporary directory, and
// stores its settings in a fixture directory removed at the end. Run through
// tools/screenshots.sh.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStatusBar>
#include <QToolTip>
#include <QUrl>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

#include "configuration/Tformconfiguration.h"
#include "mainwindow/Filelistmodel.h"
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

// The list as a clearing leaves it that kept three files, which the
// deletion would have found in use or replaced.
void KeepThreeFiles(TFormMain& window, const QDir& temp) {
    for (const char* gone :
         {"install.log", "thumbnails/photo-0001.png", "thumbnails/photo-0002.png", "build-cache/lexer.o"})
        QFile::remove(temp.filePath(QString::fromLatin1(gone)));
    temp.rmdir(QStringLiteral("thumbnails"));
    window.RefreshFileList();
    const struct {
        const char* name;
        platform::KeptFile kept;
    } reasons[] = {
        {"/session-backup.tar", {platform::KeptReason::InUse, 2314}},
        {"/print-job-17.pdf", {platform::KeptReason::InUseUnseen, 0}},
        {"/build-cache/parser.o", {platform::KeptReason::Changed, 0}},
    };
    KeptFiles kept;
    const PathList& listed = window.ListedFiles();
    for (const PathList::Entry entry : listed)
        for (const auto& reason : reasons)
            if (entry.Path().ends_with(reason.name)) kept.Add(entry.Identity(), reason.kept);
    kept.NameHolder(2314, "firefox-esr");
    kept.Finish();
    auto* model = static_cast<FileListModel*>(window.findChild<QListView*>(QStringLiteral("lb1"))->model());
    model->SetPaths(PathList(listed), SizeList(model->Sizes()), &kept);
}

// The window with the tooltip of the row that names `name`, as the list
// shows it when the pointer rests on the row.
bool SaveWithToolTip(TFormMain& window, std::string_view name, const QDir& output, const char* file) {
    window.findChild<QStatusBar*>(QStringLiteral("StatusBar1"))
        ->showMessage(window.Translate(QStringLiteral("msg2")) + QStringLiteral(" 4 ")
                      + window.Translate(QStringLiteral("msg3")) + QStringLiteral(", 1 ")
                      + window.Translate(QStringLiteral("msg4")));
    window.show();
    QApplication::processEvents();
    auto* list = window.findChild<QListView*>(QStringLiteral("lb1"));
    int row = 0;
    while (row < list->model()->rowCount() && !window.ListedFiles()[static_cast<std::size_t>(row)].ends_with(name))
        ++row;
    const QRect rowRect = list->visualRect(list->model()->index(row, 0));
    const QPoint at(rowRect.left() + 60, rowRect.center().y());  // so that the tooltip stays inside the window
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    QApplication::processEvents();
    QWidget* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->inherits("QTipLabel")) tip = top;
    if (!tip) {
        std::fprintf(stderr, "no tooltip shown for %s\n", file);
        return false;
    }
    // The tooltip is a window of its own: painted over the main window where it stands.
    const QRect windowRect(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect tipRect(tip->pos(), tip->size());
    const QRect both = windowRect.united(tipRect);
    QImage picture(both.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawPixmap(windowRect.topLeft() - both.topLeft(), window.grab());
    painter.drawPixmap(tipRect.topLeft() - both.topLeft(), tip->grab());
    painter.end();
    const QString path = output.filePath(QString::fromLatin1(file));
    const bool saved = picture.save(path);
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
    configuration.hide();

    KeepThreeFiles(window, temp);
    saved = SaveWithToolTip(window, "/session-backup.tar", output, "kept-file-tooltip.png") && saved;
    window.Language = 1;
    window.ApplyLanguage();
    saved = SaveWithToolTip(window, "/session-backup.tar", output, "kept-file-tooltip-de.png") && saved;
    return saved ? 0 : 1;
}
