// Saving over a file keeps what the file had: its owner and group, its
// mode and set-uid bits (never onto another owner), its ACL and extended
// attributes, its other links, and the links that lead to it; a writable
// file in a folder the user cannot write is written in place. Rows that
// change owners or save as another user run as root only.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "saving/report_file_writer.h"
#include "saving/temporary_file.h"

using velgor::ReportFileWriter;

namespace {

constexpr uid_t kOtherUser = 12345;
constexpr gid_t kOtherGroup = 12346;
constexpr uid_t kNobody = 65534;
constexpr uid_t kRoot = 0;
// At 37 bytes it is longer than the 15 bytes of kNewText, so a write in place that did not cut the
// file off would leave an old tail and fail the comparison of contents.
const QByteArray kOldText = "alter Bericht, l\xc3\xa4nger als der neue\r\n";
const std::string kNewText = "neuer Bericht\r\n";
// An expected error is this prefix, a row's cause and a full stop.
const QString kFailurePrefix = QStringLiteral("Der Bericht konnte nicht gespeichert werden: ");

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A file that cannot be opened gives a marker, so it is not mistaken for an empty one.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed check in here marks the test as failed but returns only from this helper; the calling
// test runs on.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Hidden shows files whose names start with a dot, and System shows links that lead nowhere, which
// the dangling rows need. The order by name lets two listings be compared as lists.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat Lstat(const QString& path) {
    // Stays all zero when lstat fails, as for the file that a dangling link does not have yet. A
    // link is described itself, not the file it leads to.
    struct stat info {};
    (void)lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// The value of an extended attribute, or "<none>".
QByteArray Attribute(const QString& path, const char* name) {
    std::array<char, 256> value{};
    const ssize_t size =
        lgetxattr(QFile::encodeName(path).constData(), name, value.data(), value.size());
    return size < 0 ? QByteArray("<none>") : QByteArray(value.data(), size);
}

// Flags of 0 create the attribute or replace it. False also comes back where the file system keeps
// no such attributes, which callers use to skip a row.
bool SetAttribute(const QString& path, const char* name, const QByteArray& value) {
    return lsetxattr(QFile::encodeName(path).constData(), name, value.constData(),
                     static_cast<std::size_t>(value.size()), 0) == 0;
}

// A POSIX ACL as the kernel keeps it in system.posix_acl_access: a version
// and entries of tag, permissions and id, all little-endian.
struct AclEntry {
    std::uint16_t tag;
    // Bits as in one digit of a mode: 4 reads, 2 writes, 1 executes, so 6 is rw-.
    std::uint16_t permissions;
    // Names a user in kUser entries; the other tags used here carry kNoId.
    std::uint32_t id;
};
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                        kOther = 0x20;
constexpr std::uint32_t kNoId = 0xffffffff;

// Writes the entries in the order given. The kernel refuses an ACL whose entries are out of order
// or that names a user without having a mask, so callers list owner, named user, group, mask,
// other.
QByteArray Acl(std::initializer_list<AclEntry> entries) {
    QByteArray bytes;
    // Appends the low byte first whatever the byte order of the machine: 12345 is 0x3039, so as a
    // four-byte id it becomes 39 30 00 00.
    const auto put = [&bytes](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    };
    put(2, 4);
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// user::rw-, user:12345:rw-, group::r--, mask::rw-, other::---: shown as
// 0660, though the group may only read.
const QByteArray kGroupReadsMaskWrites = Acl({{kUserObj, 6, kNoId},
                                              {kUser, 6, kOtherUser},
                                              {kGroupObj, 4, kNoId},
                                              {kMask, 6, kNoId},
                                              {kOther, 0, kNoId}});
// What a folder hands its new files: user:12345 may read and write.
const QByteArray kFolderDefault = Acl({{kUserObj, 6, kNoId},
                                       {kUser, 6, kOtherUser},
                                       {kGroupObj, 4, kNoId},
                                       {kMask, 6, kNoId},
                                       {kOther, 4, kNoId}});

struct Outcome {
    bool saved = false;
    QString error;
};

// Saves in this process with the rights it has. The first callback always answers false and the
// second ignores its numbers; any outcome but kSaved counts as not saved, with the writer's error
// as the reason.
Outcome SaveNow(const QString& path) {
    ReportFileWriter writer(Native(path), kNewText);
    const velgor::WriteOutcome outcome = velgor::WriteReport(
        writer, [] { return false; }, [](std::uint64_t, std::uint64_t) {});
    return {outcome == velgor::WriteOutcome::kSaved, QString::fromStdString(writer.Error())};
}

// Saves `kNewText` to `path` as the user `saver`: in a child process that
// has taken that user's ids, so that the kernel judges its rights as it
// would that user's.
Outcome SaveAs(uid_t saver, const QString& path) {
    // No child is needed for the user already running. This also lets the rows that need no root
    // run without it, since setgroups would fail there.
    if (saver == geteuid()) {
        return SaveNow(path);
    }
    // Carries the child's result back: one byte, '1' or '0', then the error text in UTF-8.
    int answer[2];
    if (pipe(answer) != 0) {
        return {false, QStringLiteral("<no pipe>")};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        // The user id must go last: once setuid has given up root, the process may no longer clear
        // its groups or change its group id. Clearing the supplementary groups keeps root's groups
        // from granting the saver extra rights. The saver's number serves as its group id too.
        const bool becameSaver =
            setgroups(0, nullptr) == 0 && setgid(saver) == 0 && setuid(saver) == 0;
        const Outcome outcome = becameSaver ? SaveNow(path) : Outcome{false, "<no setuid>"};
        const QByteArray told = (outcome.saved ? "1" : "0") + outcome.error.toUtf8();
        (void)!write(answer[1], told.constData(), static_cast<std::size_t>(told.size()));
        // Ends the child on the spot, so that it neither goes on with the tests as a second copy
        // nor runs the exit handlers and flushes the buffered output it inherited from the parent.
        _exit(0);
    }
    // The parent has to drop its own writing end first: read reports the end only when no writing
    // end is open, so the loop below would otherwise wait forever.
    close(answer[1]);
    QByteArray told;
    std::array<char, 512> buffer{};
    // Collects the answer until the child's end is closed, in as many rounds as it takes. After a
    // failed fork nothing is read.
    for (ssize_t got = 0; child > 0 && (got = read(answer[0], buffer.data(), buffer.size())) > 0;) {
        told.append(buffer.data(), got);
    }
    close(answer[0]);
    if (child > 0) {
        // Reaps the child; its exit status is not looked at, as the answer tells the result.
        waitpid(child, nullptr, 0);
    }
    // An empty answer, from a failed fork or a child that died before writing, counts as not saved
    // with an empty error.
    return {told.startsWith('1'), QString::fromUtf8(told.mid(1))};
}

}  // namespace

class SaveKeepsAttributesTest : public QObject {
    Q_OBJECT

    QString Path(const QString& name) const { return dir_->filePath(name); }
    QString Target() const { return Path(QStringLiteral("Bericht.txt")); }
    // Leaves nothing behind: no temporary file beside the target nor in the
    // system's temporary folder.
    void CheckNoTemporaries(const QStringList& entriesBefore) {
        // The listing must have been taken after the test set up its files and before the save.
        QCOMPARE(Entries(dir_->path()), entriesBefore);
        QCOMPARE(Entries(systemTemporaries_->path()), QStringList());
    }

    // Made anew for each row by init(); replacing or destroying the object removes the folder with
    // its contents.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> systemTemporaries_;

  private slots:
    void init();
    void cleanup();

    void ownerAndModeKept_data();
    void ownerAndModeKept();
    void aclAndAttributesKept_data();
    void aclAndAttributesKept();
    void linksKept_data();
    void linksKept();
    void folderThatTakesNoNewFile_data();
    void folderThatTakesNoNewFile();
};

// Runs before each row, so no row sees files, modes or attributes left by another.
void SaveKeepsAttributesTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    systemTemporaries_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid() && systemTemporaries_->isValid());
    // Open to the other users that some rows save as.
    QCOMPARE(chmod(QFile::encodeName(dir_->path()).constData(), 0777), 0);
    // The sticky bit makes it like a usual system temporary folder: every user may add files, but
    // not delete those of others.
    QCOMPARE(chmod(QFile::encodeName(systemTemporaries_->path()).constData(), 01777), 0);
    // The child that SaveAs forks inherits this setting, so its temporary files land in the
    // watched folder too.
    qputenv("TMPDIR", QFile::encodeName(systemTemporaries_->path()));
}

void SaveKeepsAttributesTest::cleanup() {
    qunsetenv("TMPDIR");
    // Gives the owner back the right to write, which folderThatTakesNoNewFile takes away; without
    // it, a user other than root could not empty the folder when it is removed.
    if (dir_) {
        (void)chmod(QFile::encodeName(dir_->path()).constData(), 0700);
    }
}

void SaveKeepsAttributesTest::ownerAndModeKept_data() {
    QTest::addColumn<uid_t>("owner");
    QTest::addColumn<gid_t>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<uid_t>("saver");
    QTest::addColumn<int>("modeAfter");
    // Whether the inode stays the same: true for a file written over, false for a new file that
    // took its place.
    QTest::addColumn<bool>("inPlace");
    // Root can give the new file the old one's owner, so it takes its place.
    QTest::newRow("another user's file, saved by root")
        << kOtherUser << kOtherGroup << 0640 << kRoot << 0640 << false;
    QTest::newRow("another user's set-uid file, saved by root")
        << kOtherUser << kOtherGroup << 04755 << kRoot << 04755 << false;
    // A user cannot: the file is written in place, and keeps its owner; the
    // kernel drops set-uid and set-gid as another user writes it.
    QTest::newRow("another user's file, saved by a user who may write it")
        << kOtherUser << kOtherGroup << 0666 << kNobody << 0666 << true;
    // The leading 6 is set-uid (4) plus set-gid (2); both go and 0777 is left.
    QTest::newRow("another user's set-uid and set-gid file, saved by a user who may write it")
        << kOtherUser << kOtherGroup << 06777 << kNobody << 0777 << true;
    // The same owner: the bits stay with the new file.
    QTest::newRow("the saver's own set-uid file")
        << kNobody << gid_t{kNobody} << 04755 << kNobody << 04755 << false;
}

void SaveKeepsAttributesTest::ownerAndModeKept() {
    QFETCH(uid_t, owner);
    QFETCH(gid_t, group);
    QFETCH(int, mode);
    QFETCH(uid_t, saver);
    QFETCH(int, modeAfter);
    QFETCH(bool, inPlace);
    if (geteuid() != 0) {
        QSKIP("giving a file to another user and saving as another user needs root");
    }
    WriteFile(Target(), kOldText);
    const QByteArray native = QFile::encodeName(Target());
    // Owner first, then mode: a chown clears set-uid and set-gid on an executable file, so the
    // other order would turn 04755 into 0755 before the save even starts.
    QCOMPARE(chown(native.constData(), owner, group), 0);
    QCOMPARE(chmod(native.constData(), static_cast<mode_t>(mode)), 0);
    const struct stat before = Lstat(Target());
    const QStringList entries = Entries(dir_->path());

    const Outcome outcome = SaveAs(saver, Target());
    QVERIFY2(outcome.saved, qPrintable(outcome.error));
    const struct stat after = Lstat(Target());
    QCOMPARE(Contents(Target()), QByteArray::fromStdString(kNewText));
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(after.st_gid, group);
    // The mask drops the file type from st_mode and keeps the permissions with the set-uid,
    // set-gid and sticky bits.
    QCOMPARE(after.st_mode & 07777, static_cast<mode_t>(modeAfter));
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    CheckNoTemporaries(entries);
}

// The word in "what" picks the branch in the test; "security" has no branch of its own and takes
// the final else.
void SaveKeepsAttributesTest::aclAndAttributesKept_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("needsRoot");
    QTest::newRow("an ACL whose mask lets the group write more than its entry") << "acl" << false;
    QTest::newRow("extended attributes of the user") << "user" << false;
    QTest::newRow("a default ACL of the folder that the file does not have")
        << "folder default" << false;
    QTest::newRow("an attribute only root may set, saved by the file's owner")
        << "security" << true;
    QTest::newRow("an attribute of root's, saved by root") << "trusted" << true;
    // Not carried: a write drops them as well.
    QTest::newRow("file capabilities, saved by root") << "capabilities" << true;
}

void SaveKeepsAttributesTest::aclAndAttributesKept() {
    QFETCH(QString, what);
    QFETCH(bool, needsRoot);
    if (needsRoot && geteuid() != 0) {
        QSKIP("setting root's attributes and saving as another user needs root");
    }
    WriteFile(Target(), kOldText);
    // Tries out whether attributes work here at all, and is removed again so that the file starts
    // with none of the test's own.
    if (!SetAttribute(Target(), "user.probe", "1")) {
        QSKIP("this file system keeps no extended attributes");
    }
    QVERIFY(lremovexattr(QFile::encodeName(Target()).constData(), "user.probe") == 0);
    uid_t saver = geteuid();
    QList<std::pair<const char*, QByteArray>> kept;
    if (what == QLatin1String("acl")) {
        if (!SetAttribute(Target(), "system.posix_acl_access", kGroupReadsMaskWrites)) {
            QSKIP("this file system keeps no ACLs");
        }
        kept = {{"system.posix_acl_access", kGroupReadsMaskWrites}};
    } else if (what == QLatin1String("user")) {
        kept = {{"user.velgor.test", "Wert"}, {"user.zweites", QByteArray(100, 'z')}};
    } else if (what == QLatin1String("folder default")) {
        // Set only after the target was written, so the target has no ACL, while a file newly made
        // in this folder inherits one. The save must not let that inherited ACL end up on the
        // report.
        if (!SetAttribute(dir_->path(), "system.posix_acl_default", kFolderDefault)) {
            QSKIP("this file system keeps no ACLs");
        }
        kept = {{"system.posix_acl_access", "<none>"}};
    } else if (what == QLatin1String("trusted")) {
        kept = {{"trusted.velgor", "vertraut"}};
    } else if (what == QLatin1String("capabilities")) {
        // Revision 2: binding to ports below 1024 (bit 10) permitted.
        QByteArray capabilities(20, '\0');
        // The data are little-endian 32-bit words. The revision is the top byte of the first word,
        // hence byte 3. The permitted set starts at byte 4, and bit 10 is bit 2 of its second
        // byte: byte 5, value 0x04.
        capabilities[3] = '\x02';
        capabilities[5] = '\x04';
        QVERIFY(SetAttribute(Target(), "security.capability", capabilities));
        // The second attribute shows that dropping the capabilities does not drop the rest.
        kept = {{"security.capability", "<none>"}, {"user.velgor.test", "Wert"}};
    } else {
        // Makes the saver the file's owner, who may write it but may not set a security attribute
        // on a new file.
        QCOMPARE(chown(QFile::encodeName(Target()).constData(), kNobody, kNobody), 0);
        QVERIFY(SetAttribute(Target(), "security.velgor", "nur root"));
        kept = {{"security.velgor", "nur root"}};
        saver = kNobody;
    }
    for (const auto& [name, value] : kept) {
        QVERIFY(value == "<none>" || SetAttribute(Target(), name, value));
    }
    // Taken only now because the steps above change it: an ACL's mask shows as the group bits, so
    // kGroupReadsMaskWrites turns the mode into 0660.
    const struct stat before = Lstat(Target());
    const QStringList entries = Entries(dir_->path());

    const Outcome outcome = SaveAs(saver, Target());
    QVERIFY2(outcome.saved, qPrintable(outcome.error));
    QCOMPARE(Contents(Target()), QByteArray::fromStdString(kNewText));
    for (const auto& [name, value] : kept) {
        QCOMPARE(Attribute(Target(), name), value);
    }
    // The mark belongs to temporary files and must not stay on the finished report.
    QCOMPARE(Attribute(Target(), velgor::TemporaryFile::kMark), QByteArray("<none>"));
    const struct stat after = Lstat(Target());
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    CheckNoTemporaries(entries);
}

void SaveKeepsAttributesTest::linksKept_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");  // empty: saved
    QTest::newRow("a file with a second link") << "hard link"
                                               << "";
    QTest::newRow("a link to a link to a file") << "links"
                                                << "";
    QTest::newRow("a link to a file not there yet") << "dangling"
                                                    << "";
    QTest::newRow("a link into a folder not there") << "dangling into nothing"
                                                    << "Den Ordner gibt es nicht";
    QTest::newRow("two links to each other")
        << "loop"
        << "Der Pfad enth\u00e4lt zu viele symbolische Verkn\u00fcpfungen";
}

void SaveKeepsAttributesTest::linksKept() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString real = Path(QStringLiteral("echt.txt"));
    const QString second = Path(QStringLiteral("Zweitname.txt"));
    const QString middle = Path(QStringLiteral("Mitte"));
    QString written = real;  // the file that is to get the text
    QString saveTo = Target();
    if (kind == QLatin1String("hard link")) {
        WriteFile(real, kOldText);
        // The text is saved through one name and read back through the other. A new file put in
        // place of the first name would leave the old text under the second.
        QCOMPARE(link(QFile::encodeName(real).constData(), QFile::encodeName(second).constData()),
                 0);
        saveTo = real;
        written = second;
    } else if (kind == QLatin1String("links")) {
        WriteFile(real, kOldText);
        // The target is relative, so it is looked up in the link's own folder, not in the working
        // directory. The chain is Bericht.txt to Mitte to echt.txt.
        QVERIFY(QFile::link(QStringLiteral("echt.txt"), middle));
        QVERIFY(QFile::link(QStringLiteral("Mitte"), Target()));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(QStringLiteral("echt.txt"), Target()));
    } else if (kind == QLatin1String("dangling into nothing")) {
        QVERIFY(QFile::link(QStringLiteral("weg/echt.txt"), Target()));
    } else {
        QVERIFY(QFile::link(QStringLiteral("Mitte"), Target()));
        QVERIFY(QFile::link(QStringLiteral("Bericht.txt"), middle));
    }
    const QStringList entries = Entries(dir_->path());
    // Zero where the file is not there yet; only the hard link row compares it.
    const ino_t inode = Lstat(written).st_ino;

    const Outcome outcome = SaveNow(saveTo);
    QCOMPARE(outcome.saved, cause.isEmpty());
    QCOMPARE(outcome.error, cause.isEmpty() ? QString() : kFailurePrefix + cause + ".");
    if (cause.isEmpty()) {
        QCOMPARE(Contents(written), QByteArray::fromStdString(kNewText));
    }
    if (kind == QLatin1String("hard link")) {
        QCOMPARE(Lstat(real).st_ino, inode);
        QCOMPARE(Lstat(real).st_nlink, nlink_t{2});
    }
    // Every link is still the link it was.
    for (const QString& name : {Target(), middle}) {
        // A name that was listed before the save was made as a link above and must still be one.
        // In the hard link row neither name exists, so both sides are false.
        QCOMPARE(QFileInfo(name).isSymLink(), entries.contains(QFileInfo(name).fileName()));
    }
    QStringList expected = entries;
    // The one case that gains an entry: the save creates the file the link named. Sorting puts it
    // where Entries lists it, after Bericht.txt.
    if (kind == QLatin1String("dangling")) {
        expected << QStringLiteral("echt.txt");
        expected.sort();
    }
    QCOMPARE(Entries(dir_->path()), expected);
}

void SaveKeepsAttributesTest::folderThatTakesNoNewFile_data() {
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("cause");  // empty: saved
    // Root owns the file, so the saver gets the rights of others, the last digit: 6 lets it write,
    // the 4 of the next row only read.
    QTest::newRow("a file the user may write") << 0666 << "";
    QTest::newRow("a file the user may not write")
        << 0644 << "Der Zugriff auf den Ordner oder die Datei wurde verweigert";
}

// As a user who may not add a file to the folder (root may add one to
// any): the file is written in place, from a temporary file in the
// system's temporary folder.
void SaveKeepsAttributesTest::folderThatTakesNoNewFile() {
    QFETCH(int, fileMode);
    QFETCH(QString, cause);
    if (geteuid() != 0) {
        QSKIP("saving as a user whose rights the folder's mode limits needs root");
    }
    WriteFile(Target(), kOldText);
    QCOMPARE(chmod(QFile::encodeName(Target()).constData(), static_cast<mode_t>(fileMode)), 0);
    // Everyone may list and enter the folder, but the saver cannot add, rename or remove a file in
    // it.
    QCOMPARE(chmod(QFile::encodeName(dir_->path()).constData(), 0555), 0);
    const struct stat before = Lstat(Target());
    const QStringList entries = Entries(dir_->path());

    const Outcome outcome = SaveAs(kNobody, Target());
    QCOMPARE(outcome.saved, cause.isEmpty());
    QCOMPARE(outcome.error, cause.isEmpty() ? QString() : kFailurePrefix + cause + ".");
    // A refused save must leave the old text whole, not cut off or half overwritten.
    QCOMPARE(Contents(Target()), cause.isEmpty() ? QByteArray::fromStdString(kNewText) : kOldText);
    const struct stat after = Lstat(Target());
    // Holds for both rows: the file is either written in place or not touched.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_mode, before.st_mode);
    CheckNoTemporaries(entries);
}

QTEST_MAIN(SaveKeepsAttributesTest)
#include "tst_save_keeps_attributes.moc"
