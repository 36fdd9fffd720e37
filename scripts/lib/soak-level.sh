# The AI builds its per-bot tables (the behaviours', the plan builders', the strategic AI's units) for the bot
# count its level's own script sets, before any later script runs: a count raised afterwards only adds bots that
# get no behaviour and no unit. So the soak stages the AI level again with its own count in that script.
# Usage: vd_stage_level_bots <level stage> <new stage> <bots>
# Fails, staging nothing, where the level's script sets no count.
vd_stage_level_bots() {
  local from=$1 to=$2 bots=$3 script=objects/ai/ai.con
  if ! grep -q '^aiSettings\.setMaxNBots ' "$from/$script" 2>/dev/null; then
    echo "no bot count set in $from/$script" >&2
    return 1
  fi
  rm -rf "$to"
  cp -r "$from" "$to"
  sed -i "0,/^aiSettings\.setMaxNBots .*/s//aiSettings.setMaxNBots $bots/" "$to/$script"
}
