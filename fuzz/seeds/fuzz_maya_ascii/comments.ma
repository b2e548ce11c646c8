//Maya ASCII 2019 scene
// a comment; with "quotes" and // marks
requires maya "2019";
//
createNode transform -n "t1";//tail
	setAttr ".t" -type "double3" 1 2 3;
;;
createNode mesh -n "m1" -p "t1";
	setAttr ".vt" -type "pointArray" 3 0 0 0 1 1 0 0 1 0 1 0 1;
	setAttr ".fcnt" -type "Int32Array" 1 3;
	setAttr ".fcon" -type "Int32Array" 3 0 1 2;
fileInfo "pad" "a\"b\\c";
// End