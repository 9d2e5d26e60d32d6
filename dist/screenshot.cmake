# One screenshot for the metainfo: the game started headless on SCENE, fresh records in WORK,
# a fixed seed so the board is the same at every build, and a second to let it settle.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/script" "wait 1500\nshot ${OUTPUT}\n")
execute_process(COMMAND "${DOLVE}" --headless --script "${WORK}/script" --scene "${SCENE}" --seed 7
                        --data-dir "${WORK}/data" --platform other --services offline
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the game could not make the screenshot of ${SCENE}")
endif()
file(REMOVE_RECURSE "${WORK}")
