; The Windows installer of Plimsar, built by scripts/package.sh with makensis:
;   makensis -DVERSION=<version> -DSTAGE=<folder of cmake --install> -DICON=<plimsar.ico>
;            -DOUTFILE=<setup.exe> plimsar.nsi
; Installs into Program Files\Plimsar with a Start-menu shortcut, an uninstaller
; and an entry in the list of installed programs. Runs silently with /S. The
; uninstaller removes what the installer put there and nothing else: the user's
; settings (software\Zelvio in the registry) stay.

; A 64-bit installer for the 64-bit program (it also runs where Wine has no 32-bit side).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plimsar"

Name "Plimsar ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Plimsar"
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0.0.0"
VIAddVersionKey "ProductName" "Plimsar"
VIAddVersionKey "CompanyName" "Zelvio"
VIAddVersionKey "FileDescription" "Plimsar installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The Plimsar developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Plimsar"
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${STAGE}\plimsar.exe"
  File "${STAGE}\rules.toml"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Plimsar.lnk" "$INSTDIR\plimsar.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Plimsar"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Zelvio"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\plimsar.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; The size the list of installed programs shows, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$SMPROGRAMS\Plimsar.lnk"
  Delete "$INSTDIR\plimsar.exe"
  Delete "$INSTDIR\rules.toml"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
