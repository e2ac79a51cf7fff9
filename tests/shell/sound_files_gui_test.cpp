// The generated sound files beside the program: PCM WAV, all names the console asks for, eight
// different rings.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace {

// Reads the sound files from CONSOLE_BIN_DIR and checks their bytes directly, without playing
// them. A file that cannot be opened reads as an empty array, which the size check in the first
// test rejects. That test walks the fixed 44-byte header and the samples, and the second compares
// whole files with each other.
QByteArray readSound(const QString& name) {
    QFile file(QStringLiteral(CONSOLE_BIN_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint32 le32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 le16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

TEST(SoundFiles, EveryNameIsAPlayablePcmWave) {
    for (const char* name :
         {"ring1.wav", "ring2.wav", "ring3.wav", "ring4.wav", "ring5.wav", "ring6.wav", "ring7.wav",
          "ring8.wav", "RING8.WAV", "alm.wav", "STOP.WAV", "Stop.WAV"}) {
        SCOPED_TRACE(name);
        const QByteArray wav = readSound(QString::fromLatin1(name));
        // Must come before the reads at fixed offsets, which would run past the end of a short or
        // missing file.
        ASSERT_GT(wav.size(), 44);
        EXPECT_EQ(wav.left(4), "RIFF");
        // The RIFF size leaves out the 8 bytes of the tag and the size itself.
        EXPECT_EQ(le32(wav, 4), static_cast<quint32>(wav.size() - 8));
        EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(le16(wav, 20), 1);  // PCM
        EXPECT_EQ(le16(wav, 22), 1);  // mono
        EXPECT_EQ(le16(wav, 34), 16);
        EXPECT_EQ(wav.mid(36, 4), "data");
        EXPECT_EQ(le32(wav, 40), static_cast<quint32>(wav.size() - 44));
        int loudest = 0;
        // Samples take two bytes, so at + 1 keeps the last read inside the data.
        for (int at = 44; at + 1 < wav.size(); at += 2)
            loudest =
                std::max(loudest, std::abs(static_cast<int>(static_cast<qint16>(le16(wav, at)))));
        EXPECT_GT(loudest, 4000);  // audible, not silence
    }
}

TEST(SoundFiles, RingTonesDifferAndTheStopClickIsShort) {
    QSet<QByteArray> rings;
    for (int i = 1; i <= 8; ++i) rings.insert(readSound(QStringLiteral("ring%1.wav").arg(i)));
    EXPECT_EQ(rings.size(), 8);
    EXPECT_EQ(readSound(QStringLiteral("RING8.WAV")), readSound(QStringLiteral("ring8.wav")));
    EXPECT_FALSE(rings.contains(readSound(QStringLiteral("alm.wav"))));
    const QByteArray stop = readSound(QStringLiteral("STOP.WAV"));
    // The limit is 1600 bytes: 800 samples of two bytes, at 8000 samples a second.
    EXPECT_LT(le32(stop, 40), 8000u * 2 / 10);  // under 0.1 s
    EXPECT_EQ(readSound(QStringLiteral("Stop.WAV")), stop);
}

}  // namespace
