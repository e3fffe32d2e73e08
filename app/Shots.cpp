// SPDX-License-Identifier: MIT
#include "Shots.h"

#include "RunState.h"
#include "Settings.h"
#include "rtl/AsciiCase.h"
#include "rtl/FileNames.h"

#include <algorithm>
#include <array>

namespace app {

namespace {

TShotState& State() { return RunState.Shots; }

struct TKindOfExt {
  std::string_view Ext; // lower case, with its full stop
  TMemberKind Kind;
};

// The extensions cameras and phones give the photos and videos the reader
// knows, sorted.
constexpr std::array<TKindOfExt, 43> Kinds = {{
    {".3fr", TMemberKind::Raw},        {".3g2", TMemberKind::Video},       {".3gp", TMemberKind::Video},
    {".arw", TMemberKind::Raw},        {".avi", TMemberKind::Video},       {".avif", TMemberKind::OtherPhoto},
    {".cr2", TMemberKind::Raw},        {".cr3", TMemberKind::Raw},         {".crw", TMemberKind::Raw},
    {".dcr", TMemberKind::Raw},        {".dng", TMemberKind::Raw},         {".erf", TMemberKind::Raw},
    {".gpr", TMemberKind::Raw},        {".heic", TMemberKind::Heif},       {".heif", TMemberKind::Heif},
    {".hif", TMemberKind::Heif},       {".iiq", TMemberKind::Raw},         {".jpe", TMemberKind::Jpeg},
    {".jpeg", TMemberKind::Jpeg},      {".jpg", TMemberKind::Jpeg},        {".jxl", TMemberKind::OtherPhoto},
    {".kdc", TMemberKind::Raw},        {".m4v", TMemberKind::Video},       {".mef", TMemberKind::Raw},
    {".mos", TMemberKind::Raw},        {".mov", TMemberKind::Video},       {".mp4", TMemberKind::Video},
    {".mrw", TMemberKind::Raw},        {".nef", TMemberKind::Raw},         {".nrw", TMemberKind::Raw},
    {".orf", TMemberKind::Raw},        {".pef", TMemberKind::Raw},         {".png", TMemberKind::OtherPhoto},
    {".raf", TMemberKind::Raw},        {".rw2", TMemberKind::Raw},         {".rwl", TMemberKind::Raw},
    {".sr2", TMemberKind::Raw},        {".srf", TMemberKind::Raw},         {".srw", TMemberKind::Raw},
    {".tif", TMemberKind::OtherPhoto}, {".tiff", TMemberKind::OtherPhoto}, {".webp", TMemberKind::OtherPhoto},
    {".x3f", TMemberKind::Raw},
}};

// How a companion is named beside IMG_1.CR2: IMG_1.EXT, IMG_1.CR2.EXT, or
// either way.
enum class TBeside : uint8_t { Name, PhotoName, Either };

struct TCompanionExt {
  std::string_view Ext; // lower case, with its full stop
  TBeside Named;
};

// The files that hold a photo's edits or what is known of it, as the tools
// that write them name them; no other file joins a shot. Sorted.
constexpr std::array<TCompanionExt, 6> Companions = {{
    {".aae", TBeside::Name},       // a phone's edits
    {".dop", TBeside::Either},     // a raw developer's settings
    {".json", TBeside::PhotoName}, // a photo service's export of what it knew
    {".pp3", TBeside::Either},     // a raw developer's profile
    {".thm", TBeside::Name},       // a camera's thumbnail of its video
    {".xmp", TBeside::Either},     // edits and metadata of any editor
}};

const TCompanionExt* CompanionOf(std::string_view Ext) {
  const std::string Lower = rtl::LowercaseAscii(Ext);
  const auto* It = std::find_if(Companions.begin(), Companions.end(),
                                [&](const TCompanionExt& C) { return C.Ext == Lower; });
  return It == Companions.end() ? nullptr : It;
}

bool IsPhoto(TMemberKind K) { return K < TMemberKind::Video; }

// Photos and videos lead a shot by their extension; a file under any other
// name only when the reader found image information in it.
bool LeadsAShot(TMemberKind K, TContent Content) {
  return K <= TMemberKind::Video || Content == TContent::Image;
}

// "" lists the current directory; "C:" the current one of drive C.
std::string DirectoryToList(const std::string& Dir) {
  if (Dir.empty())
    return ".";
  return Dir.back() == ':' ? Dir + "." : Dir;
}

const rtl::TDirListing& ListingOf(std::string_view Dir) {
  TShotState& S = State();
  if (S.Listing != nullptr && S.Dir == Dir)
    return *S.Listing;
  if (!rtl::ListDirectory(DirectoryToList(std::string(Dir)), S.OwnListing))
    S.OwnListing.Clear();
  S.Dir = Dir;
  S.Listing = &S.OwnListing;
  S.Index = SIZE_MAX;
  return S.OwnListing;
}

// Whether Name sorts before Key in the listing's order, A-Z folded.
bool FoldedBefore(std::string_view Name, std::string_view Key) {
  const size_t N = std::min(Name.size(), Key.size());
  for (size_t I = 0; I < N; ++I) {
    const auto A = static_cast<unsigned char>(rtl::LowerAscii(Name[I]));
    const auto B = static_cast<unsigned char>(Key[I]);
    if (A != B)
      return A < B;
  }
  return Name.size() < Key.size();
}

// Whether Name starts with Key once A-Z are folded (Key is folded already).
bool FoldedStartsWith(std::string_view Name, std::string_view Key) {
  return Name.size() >= Key.size() && std::equal(Key.begin(), Key.end(), Name.begin(),
                                                 [](char K, char N) { return K == rtl::LowerAscii(N); });
}

// The first entry at or after Key: the names that start with Key follow.
// In a mask run the file at work starts with Key too, and the others lie
// next to it: no search is needed.
size_t FirstFrom(const rtl::TDirListing& L, std::string_view Key) {
  if (size_t At = State().Index; At < L.Count() && FoldedStartsWith(L[At].Name, Key)) {
    while (At > 0 && FoldedStartsWith(L[At - 1].Name, Key))
      --At;
    return At;
  }
  size_t Low = 0;
  size_t High = L.Count();
  while (Low < High) {
    const size_t Mid = Low + (High - Low) / 2;
    if (FoldedBefore(L[Mid].Name, Key))
      Low = Mid + 1;
    else
      High = Mid;
  }
  return Low;
}

} // namespace

TMemberKind KindOfName(std::string_view FileName) {
  const std::string Ext = rtl::LowercaseAscii(rtl::ExtractFileExt(FileName));
  if (CompanionOf(Ext) != nullptr)
    return TMemberKind::Sidecar;
  const auto* It = std::lower_bound(Kinds.begin(), Kinds.end(), Ext,
                                    [](const TKindOfExt& K, const std::string& E) { return K.Ext < E; });
  return It == Kinds.end() || It->Ext != Ext ? TMemberKind::None : It->Kind;
}

namespace {

// A listed file that shares the name part: a photo or a video, or a
// companion (NAME.xmp, NAME.EXT.xmp and the others of Companions).
struct TCandidate {
  TMember Member;
  std::string PhotoExt; // ".EXT" of NAME.EXT.xmp and its like; empty for the others
};

// Whether a companion's Rest (what follows the name part) names it as its
// tool does: ".xmp", say, or ".EXT.xmp" with one extension between.
bool AsCompanion(std::string_view Listed, std::string_view Rest, TCandidate& C) {
  const std::string_view Ext = rtl::ExtractFileExt(Listed);
  const TCompanionExt* Companion = CompanionOf(Ext);
  const std::string_view Inner = Rest.substr(0, Rest.size() - Ext.size());
  C.PhotoExt = Inner;
  if (Inner.empty())
    return Companion->Named != TBeside::PhotoName;
  return Companion->Named != TBeside::Name && Inner.size() > 1 && Inner.front() == '.' &&
         Inner.find('.', 1) == std::string_view::npos;
}

// Whether Listed, which starts with the name part Base, is a member: Base,
// then one extension of a photo or video, or a companion's ending.
bool AsMember(std::string_view Listed, std::string_view Base, TCandidate& C) {
  const std::string_view Rest = Listed.substr(Base.size());
  C.Member.Kind = KindOfName(Listed);
  if (C.Member.Kind == TMemberKind::Sidecar)
    return AsCompanion(Listed, Rest, C);
  return C.Member.Kind != TMemberKind::None && Rest.find('.', 1) == std::string_view::npos;
}

// The members of the listing of Dir beside the file FilePart whose name
// part is Base, as the file system compares names, in the listing's order.
std::vector<TCandidate> FindCandidates(std::string_view Dir, std::string_view FilePart,
                                       std::string_view Base) {
  const rtl::TDirListing& L = ListingOf(Dir);
  const std::string Key = rtl::LowercaseAscii(Base).append(".");
  std::vector<TCandidate> R;
  for (size_t I = FirstFrom(L, Key); I < L.Count(); ++I) {
    const rtl::TSearchRec E = L[I];
    if (!FoldedStartsWith(E.Name, Key))
      break;
    TCandidate C;
    if ((E.Attr & rtl::faDirectory) != 0 || !rtl::SameFileName(E.Name.substr(0, Base.size()), Base) ||
        rtl::SameFileName(E.Name, FilePart) || !AsMember(E.Name, Base, C))
      continue;
    C.Member.Name = std::string(Dir).append(E.Name);
    if (State().Handled.contains(C.Member.Name))
      continue;
    C.Member.Selected = State().Selects && State().Selects(Dir, E.Name);
    R.push_back(std::move(C));
  }
  return R;
}

bool HasExt(const std::vector<std::string>& Exts, std::string_view Ext) {
  return std::any_of(Exts.begin(), Exts.end(),
                     [&](const std::string& E) { return rtl::SameTextAscii(E, Ext); });
}

// Whether a NAME.xmp follows: with pairs, only while no photo of that name
// stays behind, whose edits it may hold; without, it goes with the first.
bool NameSidecarFollows(const std::vector<TCandidate>& Candidates) {
  return !Settings.UsePairs || std::none_of(Candidates.begin(), Candidates.end(), [](const TCandidate& C) {
    return IsPhoto(C.Member.Kind) && !C.Member.Selected;
  });
}

// The selected photo or video named Base exactly, the one NAME.EXT.xmp and
// its like go with.
std::optional<std::string> PhotoNamed(std::string_view Dir, std::string_view FilePart,
                                      std::string_view Base) {
  const std::string_view Ext = rtl::ExtractFileExt(Base);
  if (Ext.empty() || KindOfName(Ext) > TMemberKind::Video)
    return std::nullopt;
  for (const TCandidate& C : FindCandidates(Dir, FilePart, Base.substr(0, Base.size() - Ext.size())))
    if (C.Member.Selected && rtl::SameFileName(rtl::ExtractFileName(C.Member.Name), Base))
      return C.Member.Name;
  return std::nullopt;
}

// The first selected photo or video of the name part Base, when NAME.xmp
// and its like follow it.
std::optional<std::string> FirstPhotoOf(std::string_view Dir, std::string_view FilePart,
                                        std::string_view Base) {
  const std::vector<TCandidate> Candidates = FindCandidates(Dir, FilePart, Base);
  if (!NameSidecarFollows(Candidates))
    return std::nullopt;
  for (const TCandidate& C : Candidates)
    if (C.Member.Selected && C.Member.Kind <= TMemberKind::Video)
      return C.Member.Name;
  return std::nullopt;
}

bool AnyCompanion(const std::vector<TCandidate>& Candidates) {
  return std::any_of(Candidates.begin(), Candidates.end(),
                     [](const TCandidate& C) { return C.Member.Kind == TMemberKind::Sidecar; });
}

} // namespace

TShot::TShot(const std::string& FileName, TContent Content) : FileKind(KindOfName(FileName)) {
  const std::string_view Dir = rtl::ExtractFilePath(FileName);
  const std::string_view FilePart = rtl::ExtractFileName(FileName);
  const std::string_view Base = FilePart.substr(0, FilePart.size() - rtl::ExtractFileExt(FileName).size());
  EndingAt = Dir.size() + Base.size();
  if ((!Settings.UsePairs && !Settings.UseSidecars) || !LeadsAShot(FileKind, Content))
    return;
  std::vector<TCandidate> Candidates = FindCandidates(Dir, FilePart, Base);
  if (Candidates.empty())
    return;
  // A companion met later does not send the run back to this file.
  if (AnyCompanion(Candidates))
    State().Handled.insert(FileName);
  std::vector<std::string> MovingExts = {std::string(rtl::ExtractFileExt(FileName))};
  // Pairs are told by their names: a file that holds an image under another
  // name takes its companions only.
  const bool Paired = Settings.UsePairs && FileKind <= TMemberKind::Video;
  bool PhotoMoves = IsPhoto(FileKind);
  for (TCandidate& C : Candidates)
    if (Paired && C.Member.Selected && C.Member.Kind != TMemberKind::Sidecar) {
      MovingExts.emplace_back(rtl::ExtractFileExt(C.Member.Name));
      PhotoMoves = PhotoMoves || IsPhoto(C.Member.Kind);
      Moving.push_back(C.Member);
    }
  for (TCandidate& C : Candidates) {
    const bool Follows =
        C.Member.Kind == TMemberKind::Sidecar
            ? Settings.UseSidecars &&
                  (C.PhotoExt.empty() ? NameSidecarFollows(Candidates) : HasExt(MovingExts, C.PhotoExt))
            : Paired && !C.Member.Selected && C.Member.Kind == TMemberKind::Video && PhotoMoves;
    if (Follows) {
      C.Member.Selected = false; // a companion is never printed or counted as a file of its own
      Moving.push_back(C.Member);
    }
  }
}

bool TShot::HasSelectedMembers() const noexcept {
  return std::any_of(Moving.begin(), Moving.end(), [](const TMember& M) { return M.Selected; });
}

std::vector<std::string> TShot::DateSources(const std::string& FileName) const {
  std::vector<std::pair<TMemberKind, std::string>> Sources;
  if (FileKind != TMemberKind::Sidecar)
    Sources.emplace_back(FileKind, FileName);
  for (const TMember& M : Moving)
    if (M.Selected)
      Sources.emplace_back(M.Kind, M.Name);
  if (Sources.empty())
    Sources.emplace_back(FileKind, FileName); // a photo named like a sidecar
  std::stable_sort(Sources.begin(), Sources.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<std::string> R;
  for (auto& S : Sources)
    R.push_back(std::move(S.second));
  return R;
}

std::string TShot::NewName(std::string_view Stem, const std::string& Name) const {
  return std::string(Stem).append(std::string_view(Name).substr(EndingAt));
}

bool TShot::NamesFree(std::string_view Stem, TFileOps& Ops) const {
  return std::none_of(Moving.begin(), Moving.end(),
                      [&](const TMember& M) { return Ops.Taken(NewName(Stem, M.Name)); });
}

std::vector<TMove> TShot::Moves(std::string_view Stem) const {
  std::vector<TMove> R;
  R.reserve(Moving.size());
  for (const TMember& M : Moving)
    R.push_back({M.Name, NewName(Stem, M.Name), M.Selected});
  return R;
}

void TShot::Keep() const {
  for (const TMember& M : Moving)
    State().Handled.insert(M.Name);
}

void MemberMoved(const TMove& Move, bool Done) {
  State().Handled.insert(Move.OldName);
  if (Done)
    State().Handled.insert(Move.NewName);
}

void SelectFilesBy(std::function<bool(std::string_view Dir, std::string_view Name)> Selects) {
  State().Selects = std::move(Selects);
}

void UseListingForShots(std::string_view DirPart, const rtl::TDirListing& Entries, size_t Index) {
  TShotState& S = State();
  S.Index = Index;
  if (S.Listing == &Entries)
    return;
  S.Dir = DirPart;
  S.Listing = &Entries;
}

void ForgetListingForShots(const rtl::TDirListing& Entries) noexcept {
  TShotState& S = State();
  if (S.Listing == &Entries) {
    S.Listing = nullptr;
    S.Index = SIZE_MAX;
  }
}

std::optional<std::string> PhotoBeforeCompanion(const std::string& FileName) {
  if (!Settings.UseSidecars || KindOfName(FileName) != TMemberKind::Sidecar)
    return std::nullopt;
  const std::string_view Dir = rtl::ExtractFilePath(FileName);
  const std::string_view FilePart = rtl::ExtractFileName(FileName);
  const std::string_view Ext = rtl::ExtractFileExt(FilePart);
  const std::string_view Base = FilePart.substr(0, FilePart.size() - Ext.size());
  const TBeside Named = CompanionOf(Ext)->Named;
  std::optional<std::string> Photo;
  if (Named != TBeside::Name)
    Photo = PhotoNamed(Dir, FilePart, Base);
  if (!Photo && Named != TBeside::PhotoName)
    Photo = FirstPhotoOf(Dir, FilePart, Base);
  if (Photo)
    State().Handled.insert(*Photo);
  return Photo;
}

bool MemberHandled(const std::string& FileName) {
  return !State().Handled.empty() && State().Handled.contains(FileName);
}

} // namespace app
