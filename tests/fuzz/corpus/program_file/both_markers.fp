!!ARBfp1.0
# !!ARBvp in a comment
END