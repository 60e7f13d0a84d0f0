// Runs a fuzz target over every file of its seed corpus, as an ordinary test.

#include <QDirIterator>
#include <QFile>

#include <cstdint>
#include <cstdio>

// Each call hands one whole file to the fuzz target that this runner is linked with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char *argv[])
{
    // With no argument there is nothing to replay. Exit code 2 marks that misuse, apart from the 1
    // of a failed read or an empty run.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder or file>...\n", argv[0]);
        return 2;
    }
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        QStringList files;
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // A folder is walked with all its subfolders. Any other argument is taken as one file, so
        // a missing path fails at open.
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << arg;
        }
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                // One unreadable file stops the whole replay with failure.
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                   size_t(bytes.size()));
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    // A run that replayed nothing fails, so an empty corpus cannot pass unnoticed.
    return replayed > 0 ? 0 : 1;
}
