//Maya ASCII 2019 scene
//Name: typed_arrays.ma
requires maya "2019";
currentUnit -l centimeter -a degree -t film;
createNode transform -n "Obj1";
createNode mesh -n "ObjShape1" -p "Obj1";
	setAttr ".vt" -type "pointArray" 5 0 0 0 1 1 0 0 1 1 1 0 1 0 1 0 1 2 0.5 0 1;
	setAttr ".fcnt" -type "Int32Array" 2 4 3;
	setAttr ".fcon" -type "Int32Array" 7 0 1 2 3 1 4 2;
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr ".uvst[0].uvsp" -type "float2Array" 4 0 0 1 0 1 1 0 1;
	setAttr ".uvst[0].uvfc" -type "Int32Array" 2 4 0;
	setAttr ".uvst[0].uvid" -type "Int32Array" 4 0 1 2 3;
	setAttr ".cuvs" -type "string" "map1";
	setAttr ".clst[0].clsn" -type "string" "colorSet1";
	setAttr ".clst[0].rprt" 4;
	setAttr ".clst[0].clsp" -type "float4Array" 2 1 0 0 1 0 0 1 0.5;
	setAttr ".clst[0].clid" -type "Int32Array" 7 0 0 1 1 -1 -1 -1;
	setAttr ".ccls" -type "string" "colorSet1";
	setAttr ".fvn" -type "faceVertexNormals" 1 1 4 0 0 2;
// End of typed_arrays.ma
