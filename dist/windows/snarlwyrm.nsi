; The Windows installer: the game into Program Files, a Start-menu entry, an uninstaller
; that Settings' list of programs knows. scripts/windows.sh gives VERSION, STAGE (the
; folder of the zip's files) and OUTFILE. The scores stay in %APPDATA%\Snarlwyrm, which
; the uninstaller leaves alone.
Unicode true
SetCompressor /SOLID lzma
SetDateSave off ; the files' dates are not kept, so that every build is the same
RequestExecutionLevel admin
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Snarlwyrm"

Name "Snarlwyrm ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Snarlwyrm"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Snarlwyrm"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\snarlwyrm.exe"
  File "${STAGE}\SNARL14.PIC"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Snarlwyrm.lnk" "$INSTDIR\snarlwyrm.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Snarlwyrm"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Snarlwyrm developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\snarlwyrm.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Snarlwyrm.lnk"
  Delete "$INSTDIR\snarlwyrm.exe"
  Delete "$INSTDIR\SNARL14.PIC"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
