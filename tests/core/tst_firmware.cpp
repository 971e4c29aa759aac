// The firmware image, its checksum and the bootloader upload against a scripted device.
#include "core/Firmware.h"

#include "support/Ports.h"
#include "support/ScriptedPeer.h"
#include "support/SocatPair.h"

#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QNetworkProxyFactory>
#include <QTest>

#include <cstring>

// Lets a scripted device stand as a column of the upload failure table.
Q_DECLARE_METATYPE(std::function<std::optional<QByteArray>(const QByteArray &)>)

namespace {

using Script = TScriptedPeer::Script;

// The default flash CRC is the same 0x12345678 that Ack() reports, so an upload of this header
// succeeds unless the script says otherwise.
TFirmwareHeader Header(quint32 flashCrc = 0x12345678)
{
    TFirmwareHeader h;
    h.VersionMajor = 2;
    h.VersionMinor = 5;
    h.VersionBuild = 1;
    h.FlashCrc = flashCrc;
    for (size_t i = 0; i < h.DecryptionData.size(); ++i)
        h.DecryptionData[i] = quint8(0xF0 + i); // escapes on the wire from 0xFD on
    return h;
}

// Test data in which neighbouring pages differ. 512 * 7 is a multiple of 256, so i * 7 alone would
// repeat the same bytes in each page; i / 512 adds the page number. Byte 0 is 0 and byte 512 is
// 3585 & 0xFF = 1, so a page sent twice or out of place shows.
QByteArray Data(int length)
{
    QByteArray d(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        d[i] = char((i * 7 + i / 512) & 0xFF);
    return d;
}

// The five-byte answer to the CRC command: the code, then the CRC with its low byte first. Crc(5,
// 0x12345678) gives 05 78 56 34 12.
QByteArray Crc(quint8 code, quint32 crc)
{
    QByteArray r(1, char(code));
    for (int i = 0; i < 4; ++i)
        r += char((crc >> (8 * i)) & 0xFF);
    return r;
}

// A bootloader that acknowledges everything and reports crc.
Script Ack(QByteArray crcReply = Crc(0x05, 0x12345678))
{
    // The reply is captured by value because the script runs long after Ack() has returned.
    return [crcReply](const QByteArray &frame) -> std::optional<QByteArray> {
        // The start sequence gets no answer, and the upload has to go on without one.
        if (frame == Bytes({0xF0, 0xF1, 0xF2, 0xF3}))
            return std::nullopt;
        if (quint8(frame[0]) == 5)
            return crcReply;
        return Bytes({0xC0});
    };
}

// Like Ack, but the command with that code (the n-th of its kind) gets reply, or none.
Script Except(quint8 code, std::optional<QByteArray> reply, int nth = 0, QByteArray crc = Crc(5, 0x12345678))
{
    // The count lives behind a shared pointer: a Script is copied on its way through the test
    // table, and all copies must count together. It also lets the non-mutable lambda change it.
    auto seen = std::make_shared<int>(0);
    const Script ack = Ack(crc);
    return [=](const QByteArray &frame) -> std::optional<QByteArray> {
        // The increment stands last in the condition, so frames with another code are not counted.
        // With code 3 and nth 1, page 0 is acknowledged and page 1 gets the reply.
        if (frame.size() != 4 && quint8(frame[0]) == code && (*seen)++ == nth)
            return reply;
        return ack(frame);
    };
}

// Keeps what an upload reports, and can cancel it. Maximum starts at -2 because an image without
// pages sets it to -1, so a call that never came can be told from that.
class TRecordingProgress : public TUploadProgress {
public:
    void SetTask(const QString &text) override { Tasks << text; }
    void SetMaximum(int maximum) override { Maximum = maximum; }
    void SetPosition(int position) override { Position = position; }
    // True asks the upload to stop. With CancelAfter 3 the first three calls return false and the
    // fourth returns true.
    bool ProcessMessages() override { return ++Calls > CancelAfter; }
    QStringList Tasks;
    int Maximum = -2;
    int Position = -1;
    int Calls = 0;
    int CancelAfter = 1 << 30;
};

// A serial channel to a scripted bootloader over a socat pair.
struct Rig {
    // Members are destroyed in reverse order: the peer and the channel go before the pair that
    // joins them.
    SocatPair pair;
    TComm comm;
    std::unique_ptr<TScriptedPeer> peer;
    // The channel takes the first end of the pair and the scripted device the second. False means
    // that the pair, the channel or the peer did not start.
    bool start(Script script)
    {
        if (!pair.start() || comm.Open(1, pair.first(), 7) != 1)
            return false;
        peer = std::make_unique<TScriptedPeer>(std::move(script));
        return peer->start(pair.second());
    }
};

QString WriteFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    // The tests share one directory, so the counter gives a new name on each call: image1.qvl,
    // image2.qvl and so on.
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("image%1.qvl").arg(++n));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Turns the outcome of an upload into a text that a table can hold: empty for success, otherwise
// the message of the ECommError. Exceptions of other kinds pass through to the test.
QString UploadError(TComm &comm, TUploadProgress *progress = nullptr)
{
    try {
        UploadFirmware(comm, progress);
    } catch (const ECommError &e) {
        return e.text();
    }
    return {};
}

} // namespace

// The loaded image is shared state: LoadFirmwareImage() replaces it, and ImageLength(),
// ImageArea() and UploadFirmware() work on whatever was loaded last. A test that uploads therefore
// loads its own image first and does not rely on the order of the tests.
class TestFirmware : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checksum_data();
    void checksum();
    void loadFile_data();
    void loadFile();
    void failedLoadLeavesNoImage();
    void builtInImage();
    void reply_data();
    void reply();
    void uploadFrames_data();
    void uploadFrames();
    void uploadFailures_data();
    void uploadFailures();
    void cancelBetweenPages();
    void channelWithoutFrames();

private:
    QTemporaryDir dir;
};

void TestFirmware::initTestCase()
{
    // Loopback only: the sockets need no proxy look-up.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    // A failure here keeps the test functions from running, as they would have nowhere to write
    // their images.
    QVERIFY(dir.isValid());
}

void TestFirmware::checksum_data()
{
    QTest::addColumn<QByteArray>("area");
    QTest::addColumn<quint32>("checksum");
    QTest::newRow("empty area") << QByteArray(ImageAreaSize, char(0xFF)) << quint32(0x050005);
    // Two words, low byte first: 0x6261 and 0xFF63. 0x6261 shifted left by one bit is 0xC4C2, and
    // XOR with 0xFF63 gives 0x3BA1.
    QTest::newRow("abc and 0xFF") << Bytes({0x61, 0x62, 0x63, 0xFF}) << quint32(0x003BA1);
    QTest::newRow("nothing") << QByteArray() << quint32(0);
    QTest::newRow("one word") << Bytes({0x34, 0x12}) << quint32(0x1234);
}

void TestFirmware::checksum()
{
    QFETCH(QByteArray, area);
    QFETCH(quint32, checksum);
    // The length is passed in bytes, although the sum runs over 16-bit words.
    QCOMPARE(FirmwareChecksum(reinterpret_cast<const quint8 *>(area.constData()), quint32(area.size())),
             checksum);
}

// An empty error means that the file must load. Length and pages are compared for those rows
// alone; the refused rows carry zeros there.
void TestFirmware::loadFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("pages");

    const QByteArray good = MakeFirmwareImage(Header(), Data(513));
    // One byte more than a page, so a second page is needed.
    QTest::newRow("513 bytes") << good << QString() << 513 << 2;
    QTest::newRow("284 full pages") << MakeFirmwareImage(Header(), Data(145408)) << QString() << 145408
                                    << 284;
    // A file of nothing but the header, put together by hand: the magic, format version 1 in byte
    // 4, and at offset 16 the checksum, low byte first. 05 00 05 00 is 0x050005, the checksum of
    // an area full of 0xFF, as in checksum_data().
    QByteArray bare = Header().ToBytes();
    bare[0] = 'Q', bare[1] = 'V', bare[2] = 'L', bare[3] = 0, bare[4] = 1;
    bare.replace(16, 4, Bytes({0x05, 0x00, 0x05, 0x00}));
    QTest::newRow("header alone") << bare << QString() << 0 << 0;
    QTest::newRow("beyond 256 KiB is ignored")
        << MakeFirmwareImage(Header(), Data(ImageAreaSize)) + QByteArray(5000, 'x') << QString()
        << int(ImageAreaSize) << 512;

    // The fourth byte of the magic is a zero; this row shows that it is compared too, not just the
    // three letters.
    QByteArray magic = good;
    magic[3] = 1;
    QTest::newRow("wrong magic") << magic << QStringLiteral("Not a valid firmware file") << 0 << 0;
    QByteArray format = good;
    format[4] = 2;
    QTest::newRow("format version 2") << format << QStringLiteral("Unsupported firmware file version") << 0
                                      << 0;
    // Byte 100 lies behind the 36-byte header, at data byte 64. A single flipped bit there must be
    // noticed.
    QByteArray corrupt = good;
    corrupt[100] = char(corrupt[100] ^ 1);
    QTest::newRow("bad checksum") << corrupt << QStringLiteral("Firmware file is corrupt") << 0 << 0;
    QByteArray checksumTop = good;
    checksumTop[19] = 1; // the top byte of a 24-bit checksum must be 0
    QTest::newRow("checksum top byte") << checksumTop << QStringLiteral("Firmware file is corrupt") << 0
                                       << 0;
    // 20 bytes do not even hold the 36-byte header.
    QTest::newRow("short image") << good.left(20) << QStringLiteral("Read beyond end of file") << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("Read beyond end of file") << 0 << 0;
    // The first byte comes out as 0, not 'Q', so the magic check must refuse the file whatever its
    // size.
    QByteArray noise(10 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    QTest::newRow("10 MB of noise") << noise << QStringLiteral("Not a valid firmware file") << 0 << 0;
    // Four copies make 108 bytes, more than a header, so the refusal comes from the magic and not
    // from the end of the file.
    QTest::newRow("text file") << QByteArray("[Settings]\r\nBaud In1=4800\r\n").repeated(4)
                               << QStringLiteral("Not a valid firmware file") << 0 << 0;
}

// Covers both outcomes. A load that succeeds against expectation fails at the check of the error
// text; a load that throws against expectation fails in the handler, where the message is compared
// with an empty string.
void TestFirmware::loadFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    QFETCH(int, length);
    QFETCH(int, pages);
    const QString path = WriteFile(dir, file);
    try {
        const TFirmwareHeader &h = LoadFirmwareImage(path);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("loaded; expected ") + error));
        QCOMPARE(int(ImageLength()), length);
        QCOMPARE(int(ImagePageCount()), pages);
        QCOMPARE(h.FlashCrc, TFirmwareHeader::FromBytes(file.constData()).FlashCrc);
        // The last page takes its tail from the 0xFF beyond the data.
        const quint8 *area = ImageArea();
        // The data follows the 36-byte header in the file but starts at offset 0 of the area.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(area), length), file.mid(36, length));
        // For 513 bytes and 2 pages this checks the bytes 513 to 1023.
        for (quint32 i = quint32(length); i < pages * FirmwarePageSize; ++i)
            QCOMPARE(area[i], quint8(0xFF));
    } catch (const EInOutError &e) {
        QCOMPARE(e.text(), error);
    }
}

void TestFirmware::failedLoadLeavesNoImage()
{
    // A good image goes in first, so that anything the failed load leaves behind can be seen.
    LoadFirmwareImage(WriteFile(dir, MakeFirmwareImage(Header(), Data(2000))));
    QCOMPARE(ImageLength(), 2000u);
    QVERIFY_THROWS_EXCEPTION(EInOutError, LoadFirmwareImage(dir.filePath(QStringLiteral("missing.qvl"))));
    QCOMPARE(ImageLength(), 0u);
    // Data() starts with a 0 byte, so 0xFF here shows that the old contents are gone and not
    // merely the length.
    QCOMPARE(ImageArea()[0], quint8(0xFF));
    try {
        // The macro above keeps the exception to itself, so the load is repeated to read the
        // message.
        LoadFirmwareImage(dir.filePath(QStringLiteral("missing.qvl")));
    } catch (const EInOutError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("No such file")), qPrintable(e.text()));
    }
}

void TestFirmware::builtInImage()
{
    // This name in place of a path selects the image built into the program.
    const TFirmwareHeader &h = LoadFirmwareImage(QStringLiteral("RCDATA"));
    // Holds for any image: the checksum covers the whole area, including the 0xFF behind the data.
    QCOMPARE(h.ImageChecksum, FirmwareChecksum(ImageArea(), ImageAreaSize));
    const QByteArray area(reinterpret_cast<const char *>(ImageArea()), ImageAreaSize);
    quint8 major, minor, build;
    // The exact values below apply only when the area reads as version 2.4.0; with any other image
    // the test ends after the checksum.
    if (!StandInVersion(area, major, minor, build) || major != 2 || minor != 4 || build != 0)
        return; // an image the packager built in: its contents are its own
    QCOMPARE(h.VersionMajor, quint8(2));
    QCOMPARE(h.VersionMinor, quint8(4));
    QCOMPARE(h.VersionBuild, quint8(0));
    QCOMPARE(h.DeviceType, 0u);
    QCOMPARE(ImageLength(), 145408u);
    QCOMPARE(ImagePageCount(), 284u);
    QCOMPARE(h.FlashCrc, StandInFlashCrc(area));
}

// The message is the command's name, a carriage return and the reason. An empty message stands for
// a reply that is accepted.
void TestFirmware::reply_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("acknowledge") << 1 << Bytes({0xC0}) << QString();
    // The first byte alone would be an acknowledgement; the additional byte makes it an error.
    QTest::newRow("two bytes") << 1 << Bytes({0xC0, 0x00})
                               << QStringLiteral("Erase application command:\rResponse has wrong size");
    QTest::newRow("nothing") << 5 << QByteArray() << QStringLiteral("Calculate CRC command:\rResponse has wrong size");
    QTest::newRow("refused erase") << 1 << Bytes({0xE1}) << QStringLiteral("Erase application command:\rUnknown command");
    QTest::newRow("frame size") << 3 << Bytes({0xE0})
                                << QStringLiteral("Program application page command:\rFrame size error");
    QTest::newRow("method") << 6 << Bytes({0xE2}) << QStringLiteral("Encryption command:\rUnknown decryption method");
    QTest::newRow("other byte") << 5 << Bytes({0x42}) << QStringLiteral("Calculate CRC command:\rUnknown response");
    QTest::newRow("read id") << 9 << Bytes({0xE1}) << QStringLiteral("Read Multiplexer ID command:\rUnknown command");
    // Codes 12 and 0 name no command here, so the message is the bare reason without a first line.
    QTest::newRow("no such code") << 12 << Bytes({0xE0}) << QStringLiteral("Frame size error");
    QTest::newRow("code 0") << 0 << Bytes({0xE1}) << QStringLiteral("Unknown command");
}

void TestFirmware::reply()
{
    QFETCH(int, code);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    try {
        CheckBootloaderReply(quint8(code), Record(reply));
        QVERIFY(message.isEmpty());
    } catch (const ECommError &e) {
        QCOMPARE(e.text(), message);
    }
}

void TestFirmware::uploadFrames_data()
{
    QTest::addColumn<int>("length");
    // 300 full pages and 7 bytes. The page number passes 255, so both of its bytes come into use.
    QTest::newRow("301 pages") << 300 * 512 + 7;
    QTest::newRow("no pages") << 0;
}

void TestFirmware::uploadFrames()
{
    QFETCH(int, length);
    Rig rig;
    QVERIFY2(rig.start(Ack()), qPrintable(rig.pair.errorText()));
    LoadFirmwareImage(WriteFile(dir, MakeFirmwareImage(Header(), Data(length))));
    TRecordingProgress progress;
    QCOMPARE(UploadError(rig.comm, &progress), QString());

    const int pages = int(ImagePageCount());
    const QList<QByteArray> frames = rig.peer->frames();
    // Start sequence, erase, encryption and CRC command, with the pages between the last two.
    QCOMPARE(frames.size(), 4 + pages);
    QCOMPARE(frames[0], Bytes({0xF0, 0xF1, 0xF2, 0xF3}));
    QCOMPARE(frames[1], Bytes({0x01}));
    const TFirmwareHeader h = Header();
    // The decryption data holds 0xFD to 0xFF, which are escaped on the wire, so a match here shows
    // that the escapes are undone correctly at the other end.
    QCOMPARE(frames[2], Bytes({0x06, 0x02}) + QByteArray(reinterpret_cast<const char *>(h.DecryptionData.data()), 16));
    QCOMPARE(frames.last(), Bytes({0x05}));
    QCOMPARE(progress.Tasks, (QStringList{QStringLiteral("Erasing..."), QStringLiteral("Programming...")}));
    // Progress counts from page 0, so the maximum is the last page's index, and -1 for an image
    // without pages.
    QCOMPARE(progress.Maximum, pages - 1);
    QCOMPARE(progress.Position, pages - 1);
    // Without pages frames[3] is the CRC command, and the checks below would not apply.
    if (pages == 0)
        return;
    const QByteArray data = Data(length);
    // The command code, two bytes of page number and 512 bytes of data.
    QCOMPARE(frames[3].size(), 515);
    QCOMPARE(frames[3].left(3), Bytes({0x03, 0x00, 0x00}));
    QCOMPARE(frames[3].mid(3), data.left(512));
    const QByteArray last = frames[3 + 300];
    // 300 is 0x012C, sent low byte first.
    QCOMPARE(last.left(3), Bytes({0x03, 0x2C, 0x01})); // page 300
    QCOMPARE(last.mid(3, 7), data.right(7));
    // 7 bytes of data and 505 of 0xFF fill the last page to 512.
    QCOMPARE(last.mid(10), QByteArray(505, char(0xFF)));
}

// framesSent includes the frame that met the failure. With three pages the start sequence is frame
// 1, erase 2, encryption 3, the pages 4 to 6 and the CRC command 7.
void TestFirmware::uploadFailures_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("framesSent");

    const int pages = 3;
    const int all = 4 + pages;
    QTest::newRow("success") << Ack() << QString() << all;
    // The reply code with its top bit set is accepted like the plain 0x05.
    QTest::newRow("CRC reply 0x85") << Ack(Crc(0x85, 0x12345678)) << QString() << all;
    QTest::newRow("CRC differs") << Ack(Bytes({0x05, 0x78, 0x56, 0x34, 0x13}))
                                 << QStringLiteral("Bootloader: CRC error\rFile CRC: 12345678\rMult.CRC: 13345678")
                                 << all;
    // The leading zeros must stay: the CRC is shown as eight digits.
    QTest::newRow("CRC of small digits") << Ack(Crc(0x05, 0x0A0B0C0D))
                                         << QStringLiteral("Bootloader: CRC error\rFile CRC: 12345678\rMult.CRC: 0A0B0C0D")
                                         << all;
    // An acknowledgement does for the other commands, but here five bytes are due. In the next row
    // the single byte 0xE1 is told as a refusal instead.
    QTest::newRow("CRC answered by acknowledge")
        << Ack(Bytes({0xC0})) << QStringLiteral("Calculate CRC command:\rResponse has wrong size") << all;
    QTest::newRow("CRC refused") << Ack(Bytes({0xE1})) << QStringLiteral("Calculate CRC command:\rUnknown command")
                                 << all;
    QTest::newRow("erase two bytes") << Except(1, Bytes({0xC0, 0x00}))
                                     << QStringLiteral("Erase application command:\rResponse has wrong size") << 2;
    QTest::newRow("method refused") << Except(6, Bytes({0xE2}))
                                    << QStringLiteral("Encryption command:\rUnknown decryption method") << 3;
    // The second page is refused: three frames before the pages and two pages make 5.
    QTest::newRow("page refused") << Except(3, Bytes({0xE0}), 1)
                                  << QStringLiteral("Program application page command:\rFrame size error") << 5;
    QTest::newRow("erase silent") << Except(1, std::nullopt) << QStringLiteral("Bootloader: Erase command timeout") << 2;
    QTest::newRow("encryption silent") << Except(6, std::nullopt)
                                       << QStringLiteral("Bootloader: Encryption command timeout") << 3;
    QTest::newRow("stops mid-upload") << Except(3, std::nullopt, 1) << QStringLiteral("Bootloader: Programming timeout")
                                      << 5;
    QTest::newRow("CRC silent") << Except(5, std::nullopt) << QStringLiteral("Bootloader: CRC command timeout") << all;
}

void TestFirmware::uploadFailures()
{
    QFETCH(Script, script);
    QFETCH(QString, message);
    QFETCH(int, framesSent);
    Rig rig;
    QVERIFY2(rig.start(script), qPrintable(rig.pair.errorText()));
    LoadFirmwareImage(WriteFile(dir, MakeFirmwareImage(Header(), Data(3 * 512))));
    // No progress object is passed, so these rows also cover an upload that has nobody to report
    // to.
    QCOMPARE(UploadError(rig.comm), message);
    // A failed upload stops at once: nothing more goes out.
    QTest::qWait(50);
    QCOMPARE(rig.peer->frames().size(), framesSent);
    // And the channel carries lines again.
    rig.peer->write("$PZRTVER,2.4.0,Kestrimo-3,1\r\n");
    // The queue is shared with the channel, so the lock is held for each look and released between
    // the polls to let the line come in.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 QMutexLocker lock(&rig.comm.Lock());
                                 return !rig.comm.Queue().empty();
                             }()),
                             5000);
}

void TestFirmware::cancelBetweenPages()
{
    Rig rig;
    QVERIFY2(rig.start(Ack()), qPrintable(rig.pair.errorText()));
    // Ten pages, so that most of the image is still unsent when the cancel comes.
    LoadFirmwareImage(WriteFile(dir, MakeFirmwareImage(Header(), Data(10 * 512))));
    TRecordingProgress progress;
    progress.CancelAfter = 3; // the window's messages ran once before erasing and after pages 0, 1
    // The fourth call, after page 2, returns true.
    QVERIFY_THROWS_EXCEPTION(EUploadCancelled, UploadFirmware(rig.comm, &progress));
    QTest::qWait(50);
    const QList<QByteArray> frames = rig.peer->frames();
    // No CRC command follows a cancel, and the remaining seven pages stay unsent.
    QCOMPARE(frames.size(), 3 + 3); // start, erase, encryption, pages 0 to 2
    QCOMPARE(frames.last().left(3), Bytes({0x03, 0x02, 0x00}));
}

void TestFirmware::channelWithoutFrames()
{
    TComm comm;
    // Opens a channel of kind 2 on a free UDP port instead of the serial pair.
    QCOMPARE(comm.Open(2, QStringLiteral("127.0.0.1:%1").arg(FreeUdpPort()), 1), quint8(2));
    LoadFirmwareImage(WriteFile(dir, MakeFirmwareImage(Header(), Data(512))));
    // The upload must end with the same message as for a device that does not answer the erase
    // command.
    QCOMPARE(UploadError(comm), QStringLiteral("Bootloader: Erase command timeout"));
}

QTEST_GUILESS_MAIN(TestFirmware)
#include "tst_firmware.moc"
