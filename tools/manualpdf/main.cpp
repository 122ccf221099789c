// manualpdf: joins the user manual's Markdown chapters in reading order and
// renders them into one A4 PDF, the help file the program opens from
// Help > Contents. Run by the build:
//
//   manualpdf DOCS_DIR OUTPUT.pdf
//
// Exit status: 0 written, 1 a chapter could not be read or the PDF not written,
// 2 usage error.

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cstdio>

namespace {

// The reading order of the manual; the PDF has every chapter, so a missing
// file is an error rather than a shorter manual.
const char* const Chapters[] = {
    "index.md",     "getting-started.md", "documents.md", "buses.md",          "cursors.md",
    "state-list.md", "editing.md",        "capture.md",   "keyboard-mouse.md", "olm-tool.md",
};

// Links between chapters point at other .md files; in one joined document
// they lead nowhere, so only their text stays.
QString UnlinkChapters(const QString& Text) {
  static const QRegularExpression link(R"(\[([^\]]+)\]\([A-Za-z0-9_.-]+\.md(#[^)]*)?\))");
  QString out = Text;
  return out.replace(link, "\\1");
}

// The Markdown import gives plain blocks; a printed manual reads better with
// each chapter on a new page, air above the headings and shaded examples.
void Typeset(QTextDocument& Doc) {
  bool firstChapter = true;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat current = b.blockFormat();
    QTextBlockFormat f;
    if (current.headingLevel() == 1) {
      if (!firstChapter) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      firstChapter = false;
      f.setBottomMargin(12);
    } else if (current.headingLevel() > 1) {
      f.setTopMargin(14);
      f.setBottomMargin(4);
    } else if (current.hasProperty(QTextFormat::BlockCodeFence)) {
      f.setBackground(QColor(0xF0, 0xF0, 0xF0));
    } else {
      continue;
    }
    QTextCursor(b).mergeBlockFormat(f);
  }
  // Tables: grey rules and some room around the cell texts.
  for (QTextFrame* frame : Doc.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat f = table->format();
    f.setBorderCollapse(true);
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(QColor(0x90, 0x90, 0x90));
    f.setCellPadding(3);
    f.setCellSpacing(0);
    f.setHeaderRowCount(1);  // repeated when a table runs onto the next page
    table->setFormat(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A build step has no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Nor a login session: Qt's note about the missing runtime folder is no news in a build log.
  static const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
        if (!Message.startsWith("QStandardPaths:")) previous(Type, Context, Message);
      });
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "Usage: manualpdf DOCS_DIR OUTPUT.pdf\n");
    return 2;
  }
  const QString folder = args[1], output = args[2];

  QString markdown;
  for (const char* chapter : Chapters) {
    QFile file(folder + "/" + chapter);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "manualpdf: cannot read %s\n", qPrintable(file.fileName()));
      return 1;
    }
    markdown += UnlinkChapters(QString::fromUtf8(file.readAll())) + "\n\n";
  }

  QTextDocument doc;
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(10);
  doc.setDefaultFont(font);
  doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  Typeset(doc);

  // Written under a temporary name and renamed at the end, so a failed run
  // never leaves a half-written manual that the build would take as current.
  QSaveFile file(output);
  if (!file.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "manualpdf: cannot write %s\n", qPrintable(output));
    return 1;
  }
  {
    QPdfWriter writer(&file);
    writer.setTitle("OLM - USB Logic Analyzer Demo: User Manual");
    writer.setCreator("manualpdf");
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // print() adds 2 cm inside these, and the page numbers.
    writer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    doc.print(&writer);
  }
  if (file.size() == 0 || !file.commit()) {
    std::fprintf(stderr, "manualpdf: writing %s failed\n", qPrintable(output));
    return 1;
  }
  return 0;
}
