; SPDX-License-Identifier: MIT
; The Windows installer (scripts/package/windows.sh runs makensis on it with
; VERSION, VERSION4, OUTFILE, STAGE (the files), FILES and UNFILES (the lists
; it writes of them) and ICON defined). For one user or for all; a Start-menu
; entry; an uninstaller that removes what was installed and leaves the
; player's high scores and config (%APPDATA%\Zelkaroo) alone. /S installs
; silently, /AllUsers or /CurrentUser chooses without asking.
Unicode true
; 64-bit, as the game: a 32-bit installer would need the 32-bit side of
; Windows (and of wine) for nothing.
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelkaroo"
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Zelkaroo"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "Software\Zelkaroo"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "Software\Zelkaroo"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh

Name "Zelkaroo"
OutFile "${OUTFILE}"
BrandingText "Zelkaroo ${VERSION}"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\zelkaroo.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "Zelkaroo"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Zelkaroo ${VERSION} setup"
VIAddVersionKey "CompanyName" "The Zelkaroo port developers"
VIAddVersionKey "LegalCopyright" "MIT licence; the libraries' own in THIRD_PARTY.txt"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Zelkaroo" SecGame
  SectionIn RO
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Zelkaroo.lnk" "$INSTDIR\zelkaroo.exe" "" "$INSTDIR\zelkaroo.exe" 0
  WriteRegStr SHCTX "Software\Zelkaroo" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "Software\Zelkaroo" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Zelkaroo"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Zelkaroo port developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zelkaroo.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever else the player put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Zelkaroo.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "Software\Zelkaroo"
SectionEnd
