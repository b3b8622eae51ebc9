# Runs at install time (install(SCRIPT)): CMAKE_INSTALL_PREFIX is the prefix being installed to.
set(_prefix "${CMAKE_INSTALL_PREFIX}")
set(_exe "${_prefix}/${ORVANTA_INSTALL_BINDIR}/orvanta_app")
# Exec= quoting of desktop entries: \ " ` $ take a backslash inside the double quotes, then
# the entry's own string escape doubles every backslash, and % is doubled for the field codes.
set(_quoted "${_exe}")
string(REPLACE [[\]] [[\\]] _quoted "${_quoted}")
string(REPLACE [["]] [[\"]] _quoted "${_quoted}")
string(REPLACE [[`]] [[\`]] _quoted "${_quoted}")
string(REPLACE [[$]] [[\$]] _quoted "${_quoted}")
string(REPLACE [[\]] [[\\]] _quoted "${_quoted}")
string(REPLACE [[%]] [[%%]] _quoted "${_quoted}")
set(_dir "$ENV{DESTDIR}${_prefix}/${ORVANTA_INSTALL_DATADIR}/applications")
file(MAKE_DIRECTORY "${_dir}")
message(STATUS "Installing: ${_dir}/orvanta.desktop")
file(WRITE "${_dir}/orvanta.desktop" "[Desktop Entry]
Type=Application
Name=Quvio
Comment=Flash news, quotes and charts
Exec=\"${_quoted}\"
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
Exec=\"${_quoted}\" %u
NoDisplay=true
Terminal=false
MimeType=x-scheme-handler/quviodesktop;
")
