# Writes the service worker OUT from IN with the checksum of the kept FILES as its cache name.
# FILES: the files, apart by commas.
string(REPLACE "," ";" files "${FILES}")
set(all "")
foreach(f ${files})
  file(SHA256 ${f} h)
  string(APPEND all ${h})
endforeach()
string(SHA256 hash "${all}")
string(SUBSTRING ${hash} 0 16 COIL_SITE_HASH)
configure_file(${IN} ${OUT} @ONLY)
