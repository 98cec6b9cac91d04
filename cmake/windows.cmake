# The Windows build: the resource script and tessivane.scr.
