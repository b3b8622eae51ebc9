# Runs at install time (install(SCRIPT)): CMAKE_INSTALL_PREFIX is the prefix being installed to.
set(_prefix "${CMAKE_INSTALL_PREFIX}")
set(_exe "${_prefix}/${ORVANTA_INSTALL_BINDIR}/orvanta_app")
# Exec= form of the path: bare unless it holds a character the desktop-entry format reserves
# (openers that split the line themselves keep quotes as part of the program's name); then
# inside double quotes \ " ` $ take a backslash. The entry's own string escape doubles every
# backslash, and % is doubled for the field codes.
set(_quoted "${_exe}")
if(_quoted MATCHES "[] \t\n\"'\\><~|&;$*?#()`[]")
    string(REPLACE [[\]] [[\\]] _quoted "${_quoted}")
    string(REPLACE [["]] [[\"]] _quoted "${_quoted}")
    string(REPLACE [[`]] [[\`]] _quoted "${_quoted}")
    string(REPLACE [[$]] [[\$]] _quoted "${_quoted}")
    string(REPLACE [[\]] [[\\]] _quoted "${_quoted}")
    set(_quoted "\"${_quoted}\"")
endif()
string(REPLACE [[%]] [[%%]] _quoted "${_quoted}")
set(_dir "$ENV{DESTDIR}${_prefix}/${ORVANTA_INSTALL_DATADIR}/applications")
file(MAKE_DIRECTORY "${_dir}")
message(STATUS "Installing: ${_dir}/orvanta.desktop")
file(WRITE "${_dir}/orvanta.desktop" "[Desktop Entry]
Type=Application
Name=Quvio
Name[zh_CN]=Quvio桌面端
Comment=Flash news, quotes and charts
Comment[zh_CN]=快讯、行情与图表
Exec=${_quoted}
Icon=orvanta
Terminal=false
Categories=Office;Finance;
StartupWMClass=orvanta_app
")
# The sign-in callback's handler; the same id the app writes for itself under the user's
# folder, so the user's own entry, when there is one, wins.
message(STATUS "Installing: ${_dir}/orvanta-quviodesktop.desktop")
file(WRITE "${_dir}/orvanta-quviodesktop.desktop" "[Desktop Entry]
Type=Application
Name=Quvio
Name[zh_CN]=Quvio桌面端
Exec=${_quoted} %u
NoDisplay=true
Terminal=false
MimeType=x-scheme-handler/quviodesktop;
")
