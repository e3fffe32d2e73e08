// SPDX-License-Identifier: MIT
#include "exif/vxFileStream.h"

#include "ExifFixture.h"
#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace exif {
namespace {

constexpr uint16_t OpenMode = 0x20;

// Runs Read and expects it to raise rtl::Exception "Out of bounds".
template <typename F> void ExpectOutOfBounds(F&& Read) {
  // A read that returns without throwing is recorded as a failure; an exception of any other type
  // escapes this catch and fails the test as an unexpected exception.
  try {
    Read();
    ADD_FAILURE() << "no error raised";
  } catch (const rtl::Exception& E) {
    EXPECT_EQ(E.GetMessage(), "Out of bounds");
  }
}

// Byte I of the pattern file: distinct enough to spot a misplaced window.
char PatternByte(size_t I) { return static_cast<char>((I * 7 + I / 256) & 0xFF); }

// Bytes follow PatternByte, whose I / 256 term keeps bytes 256 apart from matching: byte 0 is 0,
// byte 1 is 7, byte 256 is (1792 + 1) & 0xFF = 1, so a window loaded at the wrong place reads
// different values.
std::string Pattern(size_t Size) {
  std::string S(Size, '\0');
  for (size_t I = 0; I < Size; ++I)
    S[I] = PatternByte(I);
  return S;
}

// Each test gets its own scratch directory, removed with its files when the test ends.
class FileStreamTest : public ::testing::Test {
protected:
  fixture::TTempDir Temp;
};

// With no bytes, Eof already holds before any read, and the failed reads leave the position at 0.
TEST_F(FileStreamTest, EmptyFileIsEofAndEveryReadFails) {
  TvxFileStream S(Temp.File("empty", ""), OpenMode);
  EXPECT_TRUE(S.Eof());
  EXPECT_EQ(S.GetByteOrder(), TByteOrder::BigEndian);
  ExpectOutOfBounds([&] { S.ReadByte(); });
  ExpectOutOfBounds([&] { S.ReadByteAt(0); });
  EXPECT_EQ(S.GetPosition(), 0);
}

// ReadByteAt reads at the given position and leaves the position just past that byte, so the
// failing ReadByte starts at 3.
TEST_F(FileStreamTest, LastByteReadsAndTheOneAfterFailsKeepingPosition) {
  TvxFileStream S(Temp.File("three", "\x01\x02\x03"), OpenMode);
  EXPECT_FALSE(S.Eof());
  EXPECT_EQ(S.ReadByteAt(2), 3);
  EXPECT_EQ(S.GetPosition(), 3);
  ExpectOutOfBounds([&] { S.ReadByte(); });
  EXPECT_EQ(S.GetPosition(), 3);
  // The failed load read nothing: Eof holds until a load reads bytes again.
  EXPECT_TRUE(S.Eof());
  // At the end, ReadBytes returns a count of 0 instead of throwing and leaves the buffer as it
  // was; compare ReadBytesPastTheEndFails, where a read that runs past the end throws.
  std::string Buf(2, '?');
  EXPECT_EQ(S.ReadBytes(Buf, 2), 0);
  EXPECT_EQ(Buf, "??");
  EXPECT_EQ(S.ReadByteAt(0), 1);
  EXPECT_FALSE(S.Eof());
}

// For bytes 12 34 56 78, big-endian gives 0x1234 and 0x12345678, and little-endian gives 0x3412
// and 0x78563412.
TEST_F(FileStreamTest, WordAndLongFollowByteOrder) {
  struct TCase {
    TByteOrder ByteOrder;
    uint16_t Word;
    uint32_t Long;
  };
  for (const TCase& C : {TCase{TByteOrder::BigEndian, 0x1234, 0x12345678},
                         TCase{TByteOrder::LittleEndian, 0x3412, 0x78563412}}) {
    SCOPED_TRACE(static_cast<int>(C.ByteOrder));
    TvxFileStream S(Temp.File("order", "\x12\x34\x56\x78"), OpenMode);
    S.SetByteOrder(C.ByteOrder);
    EXPECT_EQ(S.ReadWord(), C.Word);
    // ReadWord advanced the position by 2, so the long is read from the start again.
    S.SetPosition(0);
    EXPECT_EQ(static_cast<uint32_t>(S.ReadLong()), C.Long);
    EXPECT_EQ(S.GetPosition(), 4);
  }
}

// For FF FF FF FF, ReadLong gives -1 while ReadWord gives 65535.
TEST_F(FileStreamTest, LongIsSignedAndWordUnsigned) {
  TvxFileStream S(Temp.File("ff", "\xFF\xFF\xFF\xFF"), OpenMode);
  EXPECT_EQ(S.ReadLong(), -1);
  S.SetPosition(0);
  EXPECT_EQ(S.ReadWord(), 0xFFFF);
}

// The window's size, which the cases below are placed around.
constexpr int32_t W = TvxFileStream::BufferSize;

// At W - 3, a long has three bytes in the first window and one beyond it; at W - 1, only its first
// byte is inside.
TEST_F(FileStreamTest, ValuesStraddlingTheWindowEdgeReadAsInOnePiece) {
  const std::string Bytes = Pattern(3 * W);
  const auto Name = Temp.File("pattern", Bytes);
  for (const TByteOrder Order : {TByteOrder::LittleEndian, TByteOrder::BigEndian})
    for (int32_t At : {W - 3, W - 2, W - 1}) {
      SCOPED_TRACE(testing::Message() << "order " << static_cast<int>(Order) << " at " << At);
      // One stream reads through the edge of the first window, the other
      // starts its window at the value.
      TvxFileStream Edge(Name, OpenMode), Fresh(Name, OpenMode);
      Edge.SetByteOrder(Order);
      Fresh.SetByteOrder(Order);
      // Edge's window starts at 0, and Fresh's starts at At; both are then rewound so that the
      // same value is read through two different windows.
      Edge.ReadByteAt(0);
      Fresh.ReadByteAt(At);
      Edge.SetPosition(At);
      Fresh.SetPosition(At);
      EXPECT_EQ(Edge.ReadLong(), Fresh.ReadLong());
      Edge.SetPosition(At);
      Fresh.SetPosition(At);
      EXPECT_EQ(Edge.ReadWord(), Fresh.ReadWord());
    }
  TvxFileStream S(Name, OpenMode);
  S.SetPosition(W - 1);
  // This is an independent check against the raw bytes, in the default big-endian order: byte W -
  // 1 is the high byte and byte W the low.
  const uint16_t Expected =
      static_cast<uint16_t>(static_cast<uint8_t>(Bytes[W - 1]) << 8 | static_cast<uint8_t>(Bytes[W]));
  EXPECT_EQ(S.ReadWord(), Expected);
}

TEST_F(FileStreamTest, WindowReloadsExactlyAtTheRequestedPosition) {
  // The size is not a multiple of W, so the window at the last byte is short.
  const std::string Bytes = Pattern(5 * W - 120);
  const int32_t Last = static_cast<int32_t>(Bytes.size()) - 1;
  TvxFileStream S(Temp.File("pattern", Bytes), OpenMode);
  EXPECT_EQ(S.GetWindowStart(), 0);
  // Before any read, the window already covers the first W bytes.
  EXPECT_EQ(S.GetWindowCount(), W);
  // Inside the window nothing is reloaded.
  EXPECT_EQ(S.ReadByteAt(W - 1), static_cast<uint8_t>(Bytes[W - 1]));
  EXPECT_EQ(S.GetWindowStart(), 0);
  // Outside it the window starts at the position, without alignment.
  EXPECT_EQ(S.ReadByteAt(3 * W + 261), static_cast<uint8_t>(Bytes[3 * W + 261]));
  EXPECT_EQ(S.GetWindowStart(), 3 * W + 261);
  EXPECT_EQ(S.GetWindowCount(), W);
  // Only one byte lies at or after Last, so the window loaded there holds a count of 1.
  EXPECT_EQ(S.ReadByteAt(Last), static_cast<uint8_t>(Bytes.back()));
  EXPECT_EQ(S.GetWindowStart(), Last);
  EXPECT_EQ(S.GetWindowCount(), 1);
  // A position before the window reloads it there as well, not only a position after it.
  EXPECT_EQ(S.ReadByteAt(100), static_cast<uint8_t>(Bytes[100]));
  EXPECT_EQ(S.GetWindowStart(), 100);
}

// The memory backend must be indistinguishable from a file: every read,
// window load and failure the same, for every size around a window's.
TEST_F(FileStreamTest, MemoryReadsAsTheFileDoes) {
  // Big ends 72 bytes short of a third full window, so the last load is partial.
  constexpr int32_t Big = 3 * W - 72;
  for (const int32_t Size : {0, 1, W - 1, W, W + 1, Big}) {
    SCOPED_TRACE(Size);
    const std::string Bytes = Pattern(static_cast<size_t>(Size));
    TvxFileStream File(Temp.File("pattern", Bytes), OpenMode);
    TvxFileStream Memory(Bytes);
    EXPECT_EQ(Memory.Eof(), File.Eof());
    EXPECT_EQ(Memory.GetWindowCount(), File.GetWindowCount());
    // Either the value with the window it left, or the error message, so a success and a failure
    // compare in one expectation.
    const auto Outcome = [](TvxFileStream& S, int32_t At) {
      try {
        S.SetPosition(At);
        return std::to_string(S.ReadLong()) + " window " + std::to_string(S.GetWindowStart()) + "+" +
               std::to_string(S.GetWindowCount());
      } catch (const rtl::Exception& E) {
        return E.GetMessage();
      }
    };
    // W - 4 ends a long exactly at the window edge and W - 3 crosses it; Big - 4 is the last whole
    // long and Big - 3 runs one byte past the end.
    for (const int32_t At : {-1, 0, 1, W - 4, W - 3, W - 1, W, 2 * W - 48, Big - 4, Big - 3, Big, INT32_MAX})
      EXPECT_EQ(Outcome(Memory, At), Outcome(File, At)) << "at " << At;
    std::string All(static_cast<size_t>(Size), '\0');
    // A new stream is needed because Memory's position and window were moved by the loop above.
    TvxFileStream Fresh(Bytes);
    EXPECT_EQ(Fresh.ReadBytes(All, Size), Size);
    EXPECT_EQ(All, Bytes);
  }
}

TEST_F(FileStreamTest, SequentialReadsMatchTheFile) {
  const std::string Bytes = Pattern(2500);
  TvxFileStream S(Temp.File("pattern", Bytes), OpenMode);
  std::string Read(Bytes.size(), '\0');
  EXPECT_EQ(S.ReadBytes(Read, static_cast<int32_t>(Read.size())), 2500);
  EXPECT_EQ(Read, Bytes);
  EXPECT_EQ(S.GetPosition(), 2500);
}

// A length of 0 is accepted with an empty buffer and moves nothing.
TEST_F(FileStreamTest, ReadBytesOfLengthZeroStoresNothing) {
  TvxFileStream S(Temp.File("abc", "abc"), OpenMode);
  std::string Buf;
  EXPECT_EQ(S.ReadBytes(Buf, 0), 0);
  EXPECT_EQ(S.GetPosition(), 0);
}

TEST_F(FileStreamTest, ReadBytesPastTheEndFails) {
  TvxFileStream S(Temp.File("abc", "abc"), OpenMode);
  std::string Buf(4, '\0');
  ExpectOutOfBounds([&] { S.ReadBytes(Buf, 4); });
  // The read throws only after the three bytes that exist have been stored.
  EXPECT_EQ(Buf.substr(0, 3), "abc");
}

// SetPosition takes any 64-bit value, negative or far past the end, without complaint; only the
// next read fails, and rewinding to 0 reads normally again.
TEST_F(FileStreamTest, PositionsOutsideTheFileAreAcceptedAndTheNextReadFails) {
  TvxFileStream S(Temp.File("abc", "abc"), OpenMode);
  for (const int64_t Far :
       {int64_t{3}, int64_t{1'000'000}, int64_t{INT32_MAX}, int64_t{1} << 32, int64_t{1} << 40,
        INT64_MAX - 1024, INT64_MAX, int64_t{-1}, int64_t{INT32_MIN}, -(int64_t{1} << 40), INT64_MIN}) {
    SCOPED_TRACE(Far);
    EXPECT_NO_THROW(S.SetPosition(Far));
    ExpectOutOfBounds([&] { S.ReadByte(); });
    S.SetPosition(0);
    EXPECT_EQ(S.ReadByte(), 'a');
  }
}

// Positions are 64-bit: a sparse file of 5 GiB reads to its last byte,
// values straddling 4 GiB included, in both byte orders.
TEST_F(FileStreamTest, ReadsPast4GiB) {
  // The 5 GiB file is sparse: only the two pieces take disk space, and its size does not fit in 32
  // bits.
  constexpr int64_t FourGiB = int64_t{1} << 32, Size = 5 * (int64_t{1} << 30);
  const std::string Name = (Temp.Path() / "big.bin").string();
  fixture::WriteSparse(Name, Size, {{FourGiB - 2, "\x12\x34\x56\x78"}, {Size - 1, "\x9A"}});
  TvxFileStream S(Name, OpenMode);
  EXPECT_EQ(S.GetFileSize(), Size);
  S.SetPosition(FourGiB - 2);
  // The bytes 12 34 sit just below 2^32 and 56 78 just above it, so this big-endian long straddles
  // 4 GiB.
  EXPECT_EQ(S.ReadLong(), 0x12345678);
  EXPECT_EQ(S.GetPosition(), FourGiB + 2);
  S.SetByteOrder(TByteOrder::LittleEndian);
  S.SetPosition(FourGiB - 1);
  // Little-endian, bytes 34 56 at 4 GiB - 1 and 4 GiB give 0x5634.
  EXPECT_EQ(S.ReadWord(), 0x5634);
  EXPECT_EQ(S.ReadByteAt(Size - 1), 0x9A);
  EXPECT_EQ(S.GetPosition(), Size);
  ExpectOutOfBounds([&] { S.ReadByte(); });
  // A byte in the hole reads as zero.
  EXPECT_EQ(S.ReadByteAt(FourGiB + 10), 0);
}

TEST_F(FileStreamTest, NegativePositionFailsWithoutTouchingTheWindow) {
  TvxFileStream S(Temp.File("abc", "abc"), OpenMode);
  S.ReadByteAt(1);
  ExpectOutOfBounds([&] { S.ReadByteAt(-1); });
  EXPECT_EQ(S.GetWindowStart(), 0);
  EXPECT_EQ(S.GetWindowCount(), 3);
  EXPECT_FALSE(S.Eof());
  // The failed read at -1 leaves the position where ReadByteAt(1) put it.
  EXPECT_EQ(S.GetPosition(), 2);
}

TEST_F(FileStreamTest, EofLooksAtTheLastLoadNotAtPosition) {
  TvxFileStream S(Temp.File("abc", "abc"), OpenMode);
  S.SetPosition(100);
  // No load has failed yet, so a position beyond the end alone does not make Eof true.
  EXPECT_FALSE(S.Eof());
  ExpectOutOfBounds([&] { S.ReadByte(); });
  EXPECT_TRUE(S.Eof());
  S.SetPosition(0);
  EXPECT_TRUE(S.Eof());
}

TEST_F(FileStreamTest, FilesThatCannotBeOpenedRaiseEFOpenError) {
  const auto Missing = (Temp.Path() / "missing.jpg").string();
  const auto Dir = Temp.Path().string();
  for (const auto& Name : {Missing, Dir, std::string("/dev/null")}) {
    // /dev/null is expected to be refused like the others, but only where it exists.
    if (Name == "/dev/null" && !std::filesystem::exists(Name))
      continue;
    SCOPED_TRACE(Name);
    try {
      TvxFileStream S(Name, OpenMode);
      ADD_FAILURE() << "opened";
    } catch (const rtl::EFOpenError& E) {
      EXPECT_EQ(E.GetMessage(), "Cannot open file " + Name);
    }
  }
}

// Drops the file's pages from From on out of the page cache, so that a read
// there has to wait for the disk. Nothing to do where the test cannot ask.
void Evict([[maybe_unused]] const std::string& Name, [[maybe_unused]] int64_t From) {
#ifndef _WIN32
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  // ASSERT_GE returns from Evict alone. The data is flushed before the advice because dirty pages
  // are not dropped, and a length of 0 reaches to the end of the file.
  ASSERT_GE(Fd, 0);
  ::fdatasync(Fd);
  ::posix_fadvise(Fd, static_cast<off_t>(From), 0, POSIX_FADV_DONTNEED);
  ::close(Fd);
#endif
}

// The first read of a file also learns whether it was in the cache; cached,
// waited for or cached in part, it must return the bytes of the file, and
// a request for bytes ahead must change none of them.
TEST_F(FileStreamTest, FirstReadGivesTheFileWhateverTheCacheHolds) {
  // Count is two 4096-byte pages, so one read can span a cached page and an evicted one.
  constexpr int32_t Count = 8192;
  constexpr int64_t Page = 4096;
  for (const size_t Size : {size_t{0}, size_t{100}, size_t{3 * 4096 + 100}}) {
    const std::string Data = Pattern(Size);
    const std::string Name = Temp.File("first.bin", Data);
    // -1 evicts nothing, 0 evicts the whole file, and Page keeps only the first page cached.
    for (const int64_t EvictFrom : {int64_t{-1}, int64_t{0}, Page}) {
      // 4000 crosses the first page boundary in the large file and lies past the end of the small
      // ones; Size + 5 is always past the end.
      for (const int64_t Offset : {int64_t{0}, int64_t{4000}, static_cast<int64_t>(Size) + 5}) {
        SCOPED_TRACE(testing::Message()
                     << "size " << Size << ", evicted from " << EvictFrom << ", offset " << Offset);
        if (EvictFrom >= 0)
          Evict(Name, EvictFrom);
        rtl::TFileStream S(Name, OpenMode);
        // Read-ahead is requested over a range wider than the file before the read.
        if (Offset == 4000)
          S.WillNeed(0, 65536);
        std::vector<uint8_t> Buffer(Count);
        const int32_t Got = S.ReadAt(Offset, Buffer.data(), Count);
        // substr clips at the end, so the expected bytes are min(Count, Size - Offset), and none
        // when Offset is at or past Size.
        const std::string Expected =
            static_cast<size_t>(Offset) < Size ? Data.substr(static_cast<size_t>(Offset), Count) : "";
        EXPECT_EQ(std::string(Buffer.begin(), Buffer.begin() + Got), Expected);
        // A negative offset or length given to WillNeed must leave the stream able to read the
        // whole file from 0.
        S.WillNeed(-1, 10);
        S.WillNeed(Offset, -1);
        EXPECT_EQ(S.ReadAt(0, Buffer.data(), Count), static_cast<int32_t>(std::min<size_t>(Size, Count)));
      }
    }
  }
}

} // namespace
} // namespace exif
