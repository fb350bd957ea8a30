# Makes the user manual, one HTML page that works offline, from the README (cmake -P).
# Inputs: README (the Markdown file), CMARK (cmark-gfm), OUTPUT (the page).
# The manual is what a user reads: the building and source-layout sections, and the commands at
# the top that build from a checkout, are for developers and stay out.
file(READ ${README} text)
string(FIND "${text}" "\n## Building by hand" developers_part)
if(developers_part GREATER -1)
    string(SUBSTRING "${text}" 0 ${developers_part} text)
endif()
string(REGEX REPLACE "^# Snipcase\n+```sh\n[^`]*```\n+Both commands[^\n]*\n[^\n]*\n" "# Snipcase\n\n"
                     text "${text}")
get_filename_component(work ${OUTPUT} DIRECTORY)
file(WRITE ${work}/manual.md "${text}")
execute_process(COMMAND ${CMARK} --extension table --to html ${work}/manual.md
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmark-gfm could not convert ${README}")
endif()
# Light and dark follow the desktop's preference, as the program's window does.
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<meta name=\"color-scheme\" content=\"light dark\">
<title>Snipcase user manual</title>
<style>
body { max-width: 50em; margin: 1em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.45; }
table { border-collapse: collapse; } th, td { border: 1px solid #8888; padding: .2em .5em; vertical-align: top; }
code, pre { font-family: monospace; } pre { overflow-x: auto; padding: .5em; border: 1px solid #8888; }
</style>
</head>
<body>
${body}</body>
</html>
")
