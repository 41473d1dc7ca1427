!!ARBfp1.0
# The left cube of examples/live_programs.ks. Change the tint and save: with --watch the cube
# takes the new colour at once. Leave out a ';' to see how an error shows.
PARAM tint = {1.0, 0.55, 0.2, 1.0};
TEMP shade;
MAD shade, fragment.texcoord[0], 0.6, 0.4;
MUL result.color, tint, shade.x;
MOV result.color.w, tint.w;
END
