// SPDX-License-Identifier: MIT
// AVI: a RIFF file whose header list ('LIST' 'hdrl') may hold an 'IDIT'
// chunk, the text of the recording time.
#include "vxContainers.h"
#include "vxRiff.h"
#include "vxVideoDates.h"

#include <algorithm>
#include <string>
#include <vector>

namespace exif {

namespace {

// The header list holds a main header and a list per stream; a camera's
// file has a handful of chunks there and at the top, and ten thousand is
// far more than any real file.
constexpr int64_t MaxChunks = 10000;

// The text of Chunk, at most MaxDateText bytes of it.
std::string ChunkText(TvxExifStream& S, const TvxChunk& Chunk) {
  std::string Text(static_cast<size_t>(std::min(Chunk.Data.Size(), MaxDateText)), '\0');
  S.SetPosition(Chunk.Data.Start);
  S.ReadBytes(Text, static_cast<int32_t>(Text.size()));
  return Text;
}

} // namespace

bool ReadAviExif(TvxExifStream& S, rtl::TStringList& List) {
  const TvxSpan File = WholeFile(S.GetFileSize());
  uint32_t Size = 0;
  ReadRiffHeader(S, File, Size);
  // A recording cut short keeps its header list: the RIFF data is read up
  // to the end of the file when its size says more.
  const TvxSpan Riff = {RiffHeaderSize, std::min(File.End, 8 + int64_t{Size})};
  TvxChunkWalk Top(S, Riff, MaxChunks);
  TvxSpan Header;
  if (!Top.FindList(FourCC("hdrl"), Header))
    return false;
  TvxChunkWalk InHeader(S, Header, MaxChunks);
  std::vector<TvxDateSource> Sources;
  if (TvxChunk Idit; InHeader.Find(FourCC("IDIT"), Idit))
    Sources.push_back(AviDateTime(ChunkText(S, Idit)));
  AddVideoDates(S, Sources, List);
  return true;
}

} // namespace exif
