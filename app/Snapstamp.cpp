// SPDX-License-Identifier: MIT
// Snapstamp: renames photos after the date and time in their Exif data.
#include "CommandLine.h"
#include "MaskRun.h"
#include "ProcessFile.h"
#include "Settings.h"
#include "rtl/Arguments.h"
#include "rtl/Console.h"
#include "rtl/Exceptions.h"
#include "rtl/FileSystem.h"

#include <exception>
#include <string>
#include <vector>

namespace {

int Run(const std::vector<std::string>& Args) {
  app::ResetSettings(rtl::GetCurrentDir());
  if (const auto Status = app::ParseCommandLine(Args))
    return *Status;
  if (!app::FileList.empty())
    app::RunFileList();
  else if (app::MaskMode)
    app::RunMask();
  else
    app::RunSingleFile();
  // "-k" went on past unreadable files, but the run did not do all it was asked.
  return app::PassedOver > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  rtl::InitProcess();
  int Status = 0;
  try {
    Status = Run(rtl::ProgramArguments(argc, argv));
    app::StopIfInterrupted(); // a signal during the last file
  } catch (const rtl::EInterrupted& E) {
    rtl::WriteLine("Run interrupted by " + rtl::SignalText(E.Signal()) + ".");
    Status = 128 + E.Signal();
  } catch (const std::exception& E) {
    rtl::ShowException(E);
    Status = 1;
  }
  rtl::Flush();
  return (rtl::OutputOk() || Status != 0) ? Status : 1;
}
