// SPDX-License-Identifier: MIT
// Snapstamp: renames photos after the date and time in their Exif data.
#include "CommandLine.h"
#include "FileOps.h"
#include "Journal.h"
#include "JournalStore.h"
#include "ListRun.h"
#include "MaskRun.h"
#include "ProcessFile.h"
#include "RunState.h"
#include "Settings.h"
#include "ShotQueue.h"
#include "SingleFileRun.h"
#include "Undo.h"
#include "rtl/Arguments.h"
#include "rtl/Console.h"
#include "rtl/Exceptions.h"
#include "rtl/FileSystem.h"

#include <exception>
#include <string>
#include <vector>

namespace {

using app::TExitStatus;

// Recovery and undo act on what journals say: before either changes
// anything, the journals must be the user's own.
bool JournalsTrusted() {
  const app::TSettings& S = app::Settings;
  if (!S.Undo && (!S.UseJournal || S.InfoMode || S.DryRun))
    return true;
  const bool Named = S.Undo && S.UndoJournal != app::UndoListWord;
  const std::string Refusal = app::JournalsRefusal(S.StartDir, Named ? S.UndoJournal : std::string());
  if (!Refusal.empty())
    rtl::WriteLine(Refusal);
  return Refusal.empty();
}

TExitStatus Run(const std::vector<std::string>& Args) {
  app::ResetSettings(rtl::GetCurrentDir());
  if (const auto Status = app::ParseCommandLine(Args))
    return *Status;
  if (!JournalsTrusted())
    return TExitStatus::NotYours;
  // A list of the runs to undo changes nothing, not even by recovery.
  if (!app::Settings.Undo || app::Settings.UndoJournal != app::UndoListWord)
    app::RunFileOps().BeginRun();
  if (app::Settings.Undo)
    app::RunUndo();
  else if (!app::Settings.FileList.empty())
    app::RunFileList();
  else if (app::Settings.MaskMode)
    app::RunMask();
  else
    app::RunSingleFile();
  app::SeeShotsThrough();
  // A run that could not do all it was asked must not look like one that did.
  return app::RunState.Failures > 0 ? TExitStatus::Failed : TExitStatus::Completed;
}

} // namespace

int main(int argc, char** argv) {
  rtl::InitProcess();
  TExitStatus Status = TExitStatus::Completed;
  try {
    Status = Run(rtl::ProgramArguments(argc, argv));
    app::StopIfInterrupted(); // a signal during the last file
  } catch (const rtl::EInterrupted& E) {
    rtl::WriteLine("Run interrupted by " + rtl::SignalText(E.GetSignal()) + ".");
    Status = app::InterruptedBy(E.GetSignal());
  } catch (const app::EJournal& E) {
    rtl::WriteLine(E.GetMessage());
    Status = TExitStatus::Failed;
  } catch (const std::exception& E) {
    rtl::ShowException(E);
    Status = TExitStatus::Failed;
  }
  // Every shot begun has been carried out by now, whatever ended the run.
  app::RunFileOps().EndRun();
  rtl::Flush();
  // A run whose output was lost has not completed.
  if (Status == TExitStatus::Completed && !rtl::OutputOk())
    Status = TExitStatus::Failed;
  return static_cast<int>(Status);
}
