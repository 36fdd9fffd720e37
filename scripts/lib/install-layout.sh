# Lays out an install folder as the server expects it: the executable beside the sample mod with the archives the
# build packed. Settings the server wrote in an earlier run there are kept.
# Usage: vd_lay_out_install <top> <build> <install>
vd_lay_out_install() {
  local top=$1 build=$2 install=$3
  mkdir -p "$install"
  cp "$build/vd2740_lnxded" "$install/vd2740_lnxded"
  rm -rf "$install/mods.new"
  cp -r "$top/mods" "$install/mods.new"
  cp -r "$build/mod-archives/." "$install/mods.new/"
  if [ -d "$install/mods" ]; then rm -rf "$install/mods.old" && mv "$install/mods" "$install/mods.old"; fi
  mv "$install/mods.new" "$install/mods"
  if [ -d "$install/mods.old/vd2740/settings" ]; then
    cp -r "$install/mods.old/vd2740/settings/." "$install/mods/vd2740/settings/"
  fi
  rm -rf "$install/mods.old"
}
