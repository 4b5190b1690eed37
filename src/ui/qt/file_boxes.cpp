#include "ui/qt/file_boxes.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QSortFilterProxyModel>

#include "ledger/ledger_files.h"

namespace quenlor::ui::qt {

namespace {

// Qt's default provider asks the platform theme and then the MIME database by the file's
// content, which opens it. Names and the file system's own metadata are enough here.
class NamesOnlyIcons final : public QAbstractFileIconProvider {
  public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) {
            return QStringLiteral("文件夹");
        }
        const QMimeType mime =
            names_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.isDefault() ? QStringLiteral("文件") : mime.comment();
    }

  private:
    QMimeDatabase names_;
};

// Leaves the hidden files out of the box's list (and so out of reach of its completer).
class HideFiles final : public QSortFilterProxyModel {
  public:
    HideFiles(std::vector<std::string> hidden, QObject* parent)
        : QSortFilterProxyModel(parent), hidden_(std::move(hidden)) {}

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr || hidden_.empty()) {
            return true;
        }
        const QString path = files->filePath(files->index(row, 0, parent));
        return !ledger::IsAnyOf(path.toStdString(), hidden_);
    }

  private:
    std::vector<std::string> hidden_;
};

// The box does not own its icon provider; this keeps it alive exactly as long as the box.
struct OwnedBox {
    OwnedBox(QWidget* parent, const QString& title, const QString& start, const QString& filters,
             const std::vector<std::string>& hidden)
        // The box starts listing its first folder as it is made, with Qt's icons: that folder
        // is the root, never the working folder where the ledger may be.
        : box(parent, title, QDir::rootPath(), filters) {
        box.setOption(QFileDialog::DontUseNativeDialog);
        box.setIconProvider(&icons);
        box.setProxyModel(new HideFiles(hidden, &box));
        const QFileInfo where(start.isEmpty() ? QDir::currentPath() : start);
        if (start.isEmpty() || where.isDir()) {
            box.setDirectory(where.absoluteFilePath());
        } else {
            box.setDirectory(where.absolutePath());
            box.selectFile(where.fileName());
        }
    }
    NamesOnlyIcons icons;
    QFileDialog box;
};

QString Choose(QWidget* parent, const QString& title, const QString& start, const QString& filters,
               const std::vector<std::string>& hidden, bool save) {
    OwnedBox owned(parent, title, start, filters, hidden);
    owned.box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    owned.box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        // A name typed without its ending gets the chosen type's, which decides what is written.
        const auto follow = [&owned](const QString& filter) {
            const qsizetype at = filter.indexOf(QStringLiteral("(*."));
            const qsizetype end = filter.indexOf(QLatin1Char(')'), at);
            owned.box.setDefaultSuffix(at < 0 || end < 0 ? QString()
                                                         : filter.mid(at + 3, end - at - 3));
        };
        follow(owned.box.selectedNameFilter());
        QObject::connect(&owned.box, &QFileDialog::filterSelected, &owned.box, follow);
    }
    if (owned.box.exec() != QDialog::Accepted || owned.box.selectedFiles().isEmpty()) {
        return {};
    }
    return owned.box.selectedFiles().constFirst();
}

}  // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& start,
                         const QString& filters, const std::vector<std::string>& hidden) {
    return Choose(parent, title, start, filters, hidden, false);
}

QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& start,
                         const QString& filters, const std::vector<std::string>& hidden) {
    return Choose(parent, title, start, filters, hidden, true);
}

}  // namespace quenlor::ui::qt
